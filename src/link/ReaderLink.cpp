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
    m_reader = reader;
    switch (reader.linkMode) {
    case SerialMode:
        return openSerial();
    case TcpMode:
        return openTcp();
    default:
        return false;
    }
}

bool ReaderLink::openSerial()
{
    m_portName = m_reader->address;
    // A parameter the parser refuses leaves the port's line settings as found.
    m_commSettings = parseCommDefinition(m_reader->parameter).value_or(CommSettings{});
    m_serial = m_ports.serial();
    m_lastRecovery = m_pump.now();
    if (!openSerialPort()) {
        m_serial.reset();
        return false;
    }
    m_pump.runPending();
    return true;
}

bool ReaderLink::openSerialPort()
{
    if (!m_serial->open(m_portName))
        return false;
    m_serial->configure(m_commSettings);
    m_serial->purgeBoth();
    return true;
}

bool ReaderLink::openTcp()
{
    m_host = m_reader->address;
    m_tcpPort = tcpPortOf(m_reader->parameter);
    m_tcp = m_ports.tcp();
    m_lastRecovery = m_pump.now();
    connectTcp();
    m_pump.runPending();
    return true;
}

void ReaderLink::close()
{
    if (m_serial)
        m_serial->close();
    m_serial.reset();
    if (m_tcp)
        m_tcp->close();
    m_tcp.reset();
}

bool ReaderLink::exchange(const QByteArray &command)
{
    if (!m_reader)
        return false;
    const QByteArray request = buildRequest(command);
    if (m_reader->linkMode == SerialMode && m_serial)
        return exchangeSerial(request);
    if (m_reader->linkMode == TcpMode && m_tcp)
        return exchangeTcp(request);
    return false;
}

bool ReaderLink::exchangeSerial(const QByteArray &request)
{
    m_serial->purgeBoth();
    m_pump.runPending();
    m_serial->write(request);
    wait(m_pacingDelay);

    m_reply.reset();
    int emptyPolls = 0;
    const qint64 start = m_pump.now();
    for (;;) {
        if (!m_serial)
            return false; // closed by a handler that ran during a wait
        const std::optional<qint64> waiting = m_serial->bytesWaiting();
        if (!waiting) {
            recoverSerialPort();
            wait(kNotReadyWait);
            if (elapsed(start) > kSerialTimeLimit)
                return false;
            continue;
        }
        if (*waiting > kReceiveOverflow) {
            m_serial->purgeInput();
            // A line that floods without end must not hold the exchange.
            wait(kNotReadyWait);
            if (elapsed(start) > kSerialTimeLimit)
                return false;
            continue;
        }
        if (*waiting == 0) {
            countEmptyPoll(emptyPolls);
            wait(m_pacingDelay / 2);
            if (elapsed(start) > kSerialTimeLimit)
                return false;
            continue;
        }
        const std::optional<QByteArray> bytes = m_serial->read(*waiting);
        if (!bytes) {
            wait(kNotReadyWait);
            if (elapsed(start) > kSerialTimeLimit)
                return false;
            continue;
        }
        const FeedResult result = feedUntilFrame(*bytes);
        if (result == FeedResult::NotComplete)
            continue;
        m_serial->purgeBoth();
        if (result == FeedResult::Valid) {
            succeeded(emptyPolls);
            return true;
        }
    }
}

bool ReaderLink::exchangeTcp(const QByteArray &request)
{
    m_reply.reset();
    int emptyPolls = 0;
    bool sent = false;
    const qint64 start = m_pump.now();
    for (;;) {
        if (!m_tcp)
            return false; // closed by a handler that ran during a wait
        if (m_tcp->state() != TcpClientIo::State::Connected) {
            // A request sent over a connection that is gone gets no answer.
            sent = false;
            recoverTcpConnection();
            wait(kNotReadyWait);
            if (elapsed(start) > kTcpTimeLimit)
                return false;
            continue;
        }
        if (!sent) {
            sent = m_tcp->send(request) != 0;
            wait(m_pacingDelay);
            if (!m_tcp)
                return false;
        }
        if (m_tcp->bytesWaiting() == 0) {
            countEmptyPoll(emptyPolls);
            wait(m_pacingDelay / 2);
            if (elapsed(start) > kTcpTimeLimit)
                return false;
            continue;
        }
        if (feedUntilFrame(m_tcp->readAll()) == FeedResult::Valid) {
            succeeded(emptyPolls);
            return true;
        }
    }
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

void ReaderLink::recoverSerialPort()
{
    if (elapsed(m_lastRecovery) < kRecoveryInterval)
        return;
    m_lastRecovery = m_pump.now();
    m_serial->close();
    openSerialPort();
}

void ReaderLink::recoverTcpConnection()
{
    if (m_tcp->state() != TcpClientIo::State::Unconnected || elapsed(m_lastRecovery) < kRecoveryInterval)
        return;
    m_lastRecovery = m_pump.now();
    connectTcp();
}

void ReaderLink::connectTcp()
{
    // A port out of range is never turned into another one: the reader is
    // unreachable, and each exchange runs into its time limit.
    if (m_tcpPort)
        m_tcp->connectTo(m_host, *m_tcpPort);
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

qint64 ReaderLink::elapsed(qint64 start) { return std::llabs(m_pump.now() - start); }

} // namespace plova
