/*
 * Two fake ByteLinks, one serial and one TCP, share a single FakeReaderLine through friendship and
 * change its fields directly, so tests steer and inspect the line while the link under test holds
 * only the ports. Bytes written go through receive(), which records them with the virtual time
 * and, when an answerer is set, schedules the reply with arrive() as a pump job; reads and
 * bytesWaiting then drain m_arrived with take(). A serial open is settled at once, while a TCP
 * connect settles later through a pump job. Pending connect outcomes carry a generation number,
 * m_connection, that close(), a fresh open() and dropConnection() bump, so outcomes from an
 * earlier attempt are ignored.
 */
#include "support/FakeReaderLine.h"

namespace plova::test {

// Each instance adds one to the line's live port count while it exists; its device and settings
// are handed to the line only when it opens.
class FakeSerialLink : public ByteLink
{
public:
    FakeSerialLink(FakeReaderLine &line, const QString &device, const CommSettings &settings)
        : m_line(line),
          m_device(device),
          m_settings(settings)
    {
        ++m_line.m_livePorts;
    }
    ~FakeSerialLink() override { --m_line.m_livePorts; }

    bool open() override
    {
        ++m_line.m_serialOpens;
        m_line.m_portName = m_device;
        m_line.m_hungUp = false;
        // Opening succeeds only when deviceExists is set, and any open clears a hang-up, so
        // reopening is the way out of hangUp().
        m_line.m_serialOpen = m_line.deviceExists;
        if (m_line.m_serialOpen) {
            m_line.m_settings = m_settings;
            // Bytes left from an earlier session are dropped only on a successful open; close()
            // keeps them.
            m_line.m_arrived.clear();
        }
        return m_line.m_serialOpen;
    }
    void close() override { m_line.m_serialOpen = false; }

    State state() override
    {
        // Every status poll is counted per clock instant, so a link that spins without sleeping is
        // noticed and let out.
        m_line.noteStatusPoll();
        return !m_line.m_serialOpen || m_line.m_hungUp || m_line.statusFails ? State::Down : State::Up;
    }
    qint64 write(const QByteArray &bytes) override
    {
        if (!m_line.m_serialOpen)
            return -1;
        m_line.receive(bytes);
        return bytes.size();
    }
    // While flooding, 4096 bytes are reported waiting whatever m_arrived holds, and a purge does
    // not change that; read() still returns only the real bytes.
    qint64 bytesWaiting() override { return m_line.flooding ? 4096 : m_line.m_arrived.size(); }
    std::optional<QByteArray> read(qint64 count) override
    {
        if (m_line.readFails)
            return std::nullopt;
        return m_line.take(count);
    }
    void discardInput() override
    {
        // Purges are counted so tests can check when the link discarded input.
        ++m_line.m_inputPurges;
        m_line.m_arrived.clear();
    }
    void discardAll() override { m_line.m_arrived.clear(); }

private:
    FakeReaderLine &m_line;
    QString m_device;
    CommSettings m_settings;
};

// The connection outcome is decided by a pump job after connectDelayMs, so open() reports only
// that an attempt started, and state() stays Opening until the clock reaches the delay.
class FakeTcpLink : public ByteLink
{
public:
    FakeTcpLink(FakeReaderLine &line, const QString &host, quint16 port)
        : m_line(line),
          m_host(host),
          m_port(port)
    {
        ++m_line.m_livePorts;
    }
    ~FakeTcpLink() override
    {
        // Closing here bumps the generation, so a connect job still pending from this link does
        // nothing after it is gone.
        close();
        --m_line.m_livePorts;
    }

    bool open() override
    {
        // The job captures the line rather than this link, so it stays valid after the link is
        // destroyed, provided the line still exists.
        FakeReaderLine &line = m_line;
        ++line.m_connectAttempts;
        line.m_host = m_host;
        line.m_tcpPort = m_port;
        line.m_tcpState = State::Opening;
        line.m_arrived.clear();
        // Example: open gives generation 1, close bumps it to 2 before the delay passes; the job
        // then sees 1 != 2 and leaves the state Down.
        const int connection = ++line.m_connection;
        // refuseConnections is read when the job runs, not when open() is called, so a test may
        // change it while the connect is pending.
        line.m_pump.after(line.connectDelayMs, [&line, connection] {
            if (connection == line.m_connection && line.m_tcpState == State::Opening)
                line.m_tcpState = line.refuseConnections ? State::Down : State::Up;
        });
        return true;
    }
    void close() override
    {
        ++m_line.m_connection;
        m_line.m_tcpState = State::Down;
    }
    State state() override { return m_line.m_tcpState; }
    qint64 write(const QByteArray &bytes) override
    {
        if (m_line.m_tcpState != State::Up)
            return -1;
        // Example: with sendsTakingNothing at 2, the first two writes return 0 and record no
        // request; the third goes through.
        if (m_line.sendsTakingNothing > 0) {
            --m_line.sendsTakingNothing;
            return 0;
        }
        m_line.receive(bytes);
        return bytes.size();
    }
    qint64 bytesWaiting() override { return m_line.m_arrived.size(); }
    std::optional<QByteArray> read(qint64 count) override { return m_line.take(count); }
    void discardInput() override { m_line.m_arrived.clear(); }
    void discardAll() override { discardInput(); }

private:
    FakeReaderLine &m_line;
    QString m_host;
    quint16 m_port;
};

// Both factories capture this, so the line must outlive every link they make.
LinkPorts FakeReaderLine::ports()
{
    return {[this](const QString &device, const CommSettings &settings) {
                return std::make_unique<FakeSerialLink>(*this, device, settings);
            },
            [this](const QString &host, quint16 port) { return std::make_unique<FakeTcpLink>(*this, host, port); }};
}

void FakeReaderLine::answerRequests(std::function<QByteArray(const QByteArray &)> answer, int delayMs)
{
    m_answer = std::move(answer);
    m_answerDelay = delayMs;
}

void FakeReaderLine::arrive(const QByteArray &bytes, int afterMs)
{
    // The bytes are copied into the job and appended only once the pump's clock passes afterMs
    // from now, that is, during a sleep or runPending of the link.
    m_pump.after(afterMs, [this, bytes] { m_arrived.append(bytes); });
}

void FakeReaderLine::dropConnection()
{
    // Bumping the generation makes a connect still pending count for nothing, and the unread bytes
    // vanish with the connection.
    ++m_connection;
    m_tcpState = ByteLink::State::Down;
    m_arrived.clear();
}

void FakeReaderLine::receive(const QByteArray &bytes)
{
    // Every write is recorded with the current virtual time, whether or not the reader answers.
    m_requests.append({m_pump.now(), bytes});
    if (!m_answer)
        return;
    // SOH, command, two check digits, CR.
    const QByteArray answer = m_answer(bytes.mid(1, bytes.size() - 4));
    if (!answer.isEmpty())
        arrive(answer, m_answerDelay);
}

void FakeReaderLine::noteStatusPoll()
{
    // Far more polls than any wait pattern makes at one instant.
    constexpr int kSpinning = 10000;
    // The count restarts whenever the clock has moved since the last poll, so only polls at one
    // instant add up.
    if (m_pump.now() != m_lastPollAt) {
        m_lastPollAt = m_pump.now();
        m_pollsAtOneTime = 0;
    }
    if (++m_pollsAtOneTime < kSpinning)
        return;
    // From the 10000th poll at one instant, flooding and read failures are switched off so the
    // link can get out of its loop, and the spin is remembered for spunWithoutWaiting().
    m_spun = true;
    flooding = false;
    readFails = false;
}

QByteArray FakeReaderLine::take(qint64 count)
{
    // A count larger than what is waiting takes everything; exactly the bytes taken are removed
    // from the front.
    const QByteArray taken = m_arrived.left(count);
    m_arrived.remove(0, taken.size());
    return taken;
}

} // namespace plova::test
