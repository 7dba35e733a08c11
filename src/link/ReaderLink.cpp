#include "link/ReaderLink.h"

#include "settings/ActiveReader.h"

#include <QRegularExpression>

#include <cstdlib>

namespace plova {

namespace {

// More waiting bytes than this cannot be a reply: they are thrown away.
constexpr qint64 kReceiveOverflow = 1024;
// Wait while the port status cannot be read or no connection is known.
constexpr int kNotReadyWait = 10;

// The peer of a TCP port number out of range: never reached, so each
// exchange runs into its time limit, and no other port is tried instead.
class UnreachablePeer : public ByteLink
{
public:
    bool open() override { return true; }
    void close() override {}
    State state() override { return State::Down; }
    qint64 write(const QByteArray &) override { return -1; }
    qint64 bytesWaiting() override { return 0; }
    std::optional<QByteArray> read(qint64) override { return std::nullopt; }
    void discardInput() override {}
    void discardAll() override {}
};

} // namespace

std::optional<quint16> tcpPortOf(const QString &parameter)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = parameter.trimmed();
    if (!number.match(text).hasMatch())
        return quint16(ReaderLink::kDefaultTcpPort);
    // Too many digits for a qlonglong is out of range as well.
    bool ok = false;
    const qlonglong port = text.toLongLong(&ok, 10);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

ReaderLink::ReaderLink(Pump &pump, LinkPorts ports)
    : m_pump(pump),
      m_ports(std::move(ports))
{
}

ReaderLink::~ReaderLink() { close(); }

bool ReaderLink::open(const ActiveReader &reader)
{
    close();
    m_link = makeLink(reader);
    if (!m_link)
        return false;
    m_serial = reader.linkMode == SerialMode;
    m_lastRecovery = m_pump.now();
    if (!m_link->open()) {
        m_link.reset();
        return false;
    }
    m_pump.runPending();
    return true;
}

std::unique_ptr<ByteLink> ReaderLink::makeLink(const ActiveReader &reader)
{
    switch (reader.linkMode) {
    case SerialMode:
        // A parameter the parser refuses leaves the port's line settings as found.
        return m_ports.serial(reader.address, parseCommDefinition(reader.parameter).value_or(CommSettings{}));
    case TcpMode:
        if (const std::optional<quint16> port = tcpPortOf(reader.parameter))
            return m_ports.tcp(reader.address, *port);
        return std::make_unique<UnreachablePeer>();
    default:
        return nullptr;
    }
}

void ReaderLink::close()
{
    if (m_link)
        m_link->close();
    m_link.reset();
}

// One loop for both links. A serial line takes the request at once, whether
// anyone listens or not, its time limit counting from the pause after it; its
// driver's queues are emptied around each frame, and a flood is thrown away.
// A TCP connection takes the request once it is up, and again on the next
// connection when it was lost, since a request sent over a connection that is
// gone gets no answer.
bool ReaderLink::exchange(const QByteArray &command)
{
    if (!m_link)
        return false;
    const QByteArray request = buildRequest(command);
    bool sent = false;
    if (m_serial) {
        sendAtOnce(request);
        sent = true;
    }
    m_reply.reset();
    int emptyPolls = 0;
    const qint64 start = m_pump.now();
    for (;;) {
        if (!m_link)
            return false; // closed by a handler that ran during a wait
        if (m_link->state() != ByteLink::State::Up) {
            if (!m_serial)
                sent = false;
            recover();
            if (!waitWithinLimit(kNotReadyWait, start))
                return false;
            continue;
        }
        if (!sent) {
            sent = m_link->write(request) != 0;
            wait(m_pacingDelay);
            if (!m_link)
                return false;
        }
        const qint64 waiting = m_link->bytesWaiting();
        if (m_serial && waiting > kReceiveOverflow) {
            m_link->discardInput();
            // A line that floods without end must not hold the exchange.
            if (!waitWithinLimit(kNotReadyWait, start))
                return false;
            continue;
        }
        if (waiting == 0) {
            countEmptyPoll(emptyPolls);
            if (!waitWithinLimit(m_pacingDelay / 2, start))
                return false;
            continue;
        }
        const std::optional<QByteArray> bytes = m_link->read(waiting);
        if (!bytes) {
            if (!waitWithinLimit(kNotReadyWait, start))
                return false;
            continue;
        }
        const FeedResult result = feedUntilFrame(*bytes);
        if (result == FeedResult::NotComplete)
            continue;
        if (m_serial)
            m_link->discardAll();
        if (result == FeedResult::Valid) {
            succeeded(emptyPolls);
            return true;
        }
    }
}

void ReaderLink::sendAtOnce(const QByteArray &request)
{
    m_link->discardAll();
    m_pump.runPending();
    if (!m_link)
        return;
    m_link->write(request);
    wait(m_pacingDelay);
}

// Feeds bytes in order up to the first valid frame; the rest is dropped. A
// frame with a wrong check does not end the read, since the reader may have
// sent the right one straight behind it: Invalid only when it was the last
// byte read.
FeedResult ReaderLink::feedUntilFrame(const QByteArray &bytes)
{
    FeedResult result = FeedResult::NotComplete;
    for (char byte : bytes) {
        result = m_reply.feed(byte);
        if (result == FeedResult::Valid)
            return result;
    }
    return result;
}

// A hung-up port is closed and opened again, a lost connection made again; a
// connection still being made is left to finish.
void ReaderLink::recover()
{
    if (m_link->state() != ByteLink::State::Down || elapsed(m_lastRecovery) < kRecoveryInterval)
        return;
    m_lastRecovery = m_pump.now();
    m_link->close();
    m_link->open();
}

void ReaderLink::countEmptyPoll(int &emptyPolls)
{
    if (++emptyPolls >= 5 && m_pacingDelay < kMaxPacingDelay)
        ++m_pacingDelay;
}

void ReaderLink::succeeded(int emptyPolls)
{
    if (emptyPolls == 0 && m_pacingDelay > kMinPacingDelay)
        --m_pacingDelay;
}

void ReaderLink::wait(int ms)
{
    m_pump.sleep(ms);
    m_pump.runPending();
}

bool ReaderLink::waitWithinLimit(int ms, qint64 start)
{
    wait(ms);
    return elapsed(start) <= (m_serial ? kSerialTimeLimit : kTcpTimeLimit);
}

qint64 ReaderLink::elapsed(qint64 start) { return std::llabs(m_pump.now() - start); }

} // namespace plova
