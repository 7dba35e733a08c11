#include "support/FakeReaderLine.h"

namespace plova::test {

class FakeSerialPort : public SerialPortIo
{
public:
    explicit FakeSerialPort(FakeReaderLine &line)
        : m_line(line)
    {
        ++m_line.m_livePorts;
    }
    ~FakeSerialPort() override { --m_line.m_livePorts; }

    bool open(const QString &name) override
    {
        ++m_line.m_serialOpens;
        m_line.m_portName = name;
        m_line.m_hungUp = false;
        m_line.m_serialOpen = m_line.deviceExists;
        return m_line.m_serialOpen;
    }
    void configure(const CommSettings &settings) override { m_line.m_settings = settings; }
    void close() override { m_line.m_serialOpen = false; }

    std::optional<qint64> bytesWaiting() override
    {
        m_line.noteStatusPoll();
        if (!m_line.m_serialOpen || m_line.m_hungUp || m_line.statusFails)
            return std::nullopt;
        if (m_line.flooding)
            return 4096;
        return m_line.m_arrived.size();
    }
    std::optional<QByteArray> read(qint64 count) override
    {
        if (m_line.readFails)
            return std::nullopt;
        return m_line.take(count);
    }
    void write(const QByteArray &bytes) override
    {
        if (m_line.m_serialOpen)
            m_line.receive(bytes);
    }
    void purgeInput() override
    {
        ++m_line.m_inputPurges;
        m_line.m_arrived.clear();
    }
    void purgeBoth() override { m_line.m_arrived.clear(); }

private:
    FakeReaderLine &m_line;
};

class FakeTcpClient : public TcpClientIo
{
public:
    explicit FakeTcpClient(FakeReaderLine &line)
        : m_line(line)
    {
        ++m_line.m_livePorts;
    }
    ~FakeTcpClient() override
    {
        close();
        --m_line.m_livePorts;
    }

    void connectTo(const QString &host, quint16 port) override
    {
        FakeReaderLine &line = m_line;
        ++line.m_connectAttempts;
        line.m_host = host;
        line.m_tcpPort = port;
        line.m_tcpState = State::Connecting;
        line.m_arrived.clear();
        const int connection = ++line.m_connection;
        line.m_pump.after(line.connectDelayMs, [&line, connection] {
            if (connection == line.m_connection && line.m_tcpState == State::Connecting)
                line.m_tcpState = line.refuseConnections ? State::Unconnected : State::Connected;
        });
    }
    void close() override
    {
        ++m_line.m_connection;
        m_line.m_tcpState = State::Unconnected;
    }
    State state() const override { return m_line.m_tcpState; }
    qint64 send(const QByteArray &bytes) override
    {
        if (m_line.m_tcpState != State::Connected)
            return -1;
        if (m_line.sendsTakingNothing > 0) {
            --m_line.sendsTakingNothing;
            return 0;
        }
        m_line.receive(bytes);
        return bytes.size();
    }
    qint64 bytesWaiting() override { return m_line.m_arrived.size(); }
    QByteArray readAll() override { return m_line.take(m_line.m_arrived.size()); }

private:
    FakeReaderLine &m_line;
};

LinkPorts FakeReaderLine::ports()
{
    return {[this] { return std::make_unique<FakeSerialPort>(*this); },
            [this] { return std::make_unique<FakeTcpClient>(*this); }};
}

void FakeReaderLine::answerRequests(std::function<QByteArray(const QByteArray &)> answer, int delayMs)
{
    m_answer = std::move(answer);
    m_answerDelay = delayMs;
}

void FakeReaderLine::arrive(const QByteArray &bytes, int afterMs)
{
    m_pump.after(afterMs, [this, bytes] { m_arrived.append(bytes); });
}

void FakeReaderLine::dropConnection()
{
    ++m_connection;
    m_tcpState = TcpClientIo::State::Unconnected;
    m_arrived.clear();
}

void FakeReaderLine::receive(const QByteArray &bytes)
{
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
    if (m_pump.now() != m_lastPollAt) {
        m_lastPollAt = m_pump.now();
        m_pollsAtOneTime = 0;
    }
    if (++m_pollsAtOneTime < kSpinning)
        return;
    m_spun = true;
    flooding = false;
    readFails = false;
}

QByteArray FakeReaderLine::take(qint64 count)
{
    const QByteArray taken = m_arrived.left(count);
    m_arrived.remove(0, taken.size());
    return taken;
}

} // namespace plova::test
