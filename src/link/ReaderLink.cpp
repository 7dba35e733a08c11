#include "ReaderLink.h"

#include "ActiveReader.h"

#include <cstdlib>

namespace plova {

namespace {

// More waiting bytes than this cannot be a reply: they are thrown away.
constexpr qint64 kReceiveOverflow = 1024;
// Wait while the port status cannot be read or no connection is known.
constexpr int kNotReadyWait = 10;

} // namespace

quint16 TcpPortOf(const QString &parameter)
{
    bool ok = false;
    const int port = parameter.trimmed().toInt(&ok, 10);
    return ok && port >= 0 && port <= 65535 ? quint16(port) : quint16(ReaderLink::kDefaultTcpPort);
}

ReaderLink::ReaderLink(Pump &pump, LinkPorts ports) : m_pump(pump), m_ports(std::move(ports)) {}

ReaderLink::~ReaderLink() { Close(); }

bool ReaderLink::Open(const ActiveReader &reader)
{
    Close();
    m_reader = &reader;
    switch (reader.linkMode) {
    case SerialMode:
        return OpenSerial();
    case TcpMode:
        return OpenTcp();
    default:
        return false;
    }
}

bool ReaderLink::OpenSerial()
{
    m_portName = m_reader->address;
    // A parameter the parser refuses leaves the port's line settings as found.
    m_commSettings = ParseCommDefinition(m_reader->parameter).value_or(CommSettings{});
    m_serial = m_ports.serial();
    m_lastRecovery = m_pump.now();
    if (!OpenSerialPort()) {
        m_serial.reset();
        return false;
    }
    m_pump.runPending();
    return true;
}

bool ReaderLink::OpenSerialPort()
{
    if (!m_serial->open(m_portName))
        return false;
    m_serial->configure(m_commSettings);
    m_serial->purgeBoth();
    return true;
}

bool ReaderLink::OpenTcp()
{
    m_host = m_reader->address;
    m_tcpPort = TcpPortOf(m_reader->parameter);
    m_tcp = m_ports.tcp();
    m_lastRecovery = m_pump.now();
    m_tcp->connectTo(m_host, m_tcpPort);
    m_pump.runPending();
    return true;
}

void ReaderLink::Close()
{
    if (m_serial)
        m_serial->close();
    m_serial.reset();
    if (m_tcp)
        m_tcp->close();
    m_tcp.reset();
}

bool ReaderLink::Exchange(const QByteArray &command)
{
    if (!m_reader)
        return false;
    const QByteArray request = BuildRequest(command);
    if (m_reader->linkMode == SerialMode && m_serial)
        return ExchangeSerial(request);
    if (m_reader->linkMode == TcpMode && m_tcp)
        return ExchangeTcp(request);
    return false;
}

bool ReaderLink::ExchangeSerial(const QByteArray &request)
{
    m_serial->purgeBoth();
    m_pump.runPending();
    m_serial->write(request);
    Wait(m_pacingDelay);

    m_reply.Reset();
    int emptyPolls = 0;
    const qint64 start = m_pump.now();
    for (;;) {
        if (!m_serial)
            return false; // closed by a handler that ran during a wait
        const std::optional<qint64> waiting = m_serial->bytesWaiting();
        if (!waiting) {
            RecoverSerialPort();
            Wait(kNotReadyWait);
            if (Elapsed(start) > kSerialTimeLimit)
                return false;
            continue;
        }
        if (*waiting > kReceiveOverflow) {
            m_serial->purgeInput();
            continue;
        }
        if (*waiting == 0) {
            CountEmptyPoll(emptyPolls);
            Wait(m_pacingDelay / 2);
            if (Elapsed(start) > kSerialTimeLimit)
                return false;
            continue;
        }
        const std::optional<QByteArray> bytes = m_serial->read(*waiting);
        if (!bytes)
            continue;
        const FeedResult result = FeedUntilFrame(*bytes);
        if (result == FeedResult::NotComplete)
            continue;
        m_serial->purgeBoth();
        if (result == FeedResult::Valid) {
            Succeeded(emptyPolls);
            return true;
        }
    }
}

bool ReaderLink::ExchangeTcp(const QByteArray &request)
{
    m_reply.Reset();
    int emptyPolls = 0;
    bool sent = false;
    const qint64 start = m_pump.now();
    for (;;) {
        if (!m_tcp)
            return false; // closed by a handler that ran during a wait
        if (m_tcp->state() != TcpClientIo::State::Connected) {
            // A request sent over a connection that is gone gets no answer.
            sent = false;
            RecoverTcpConnection();
            Wait(kNotReadyWait);
            if (Elapsed(start) > kTcpTimeLimit)
                return false;
            continue;
        }
        if (!sent) {
            sent = m_tcp->send(request) != 0;
            Wait(m_pacingDelay);
            if (!m_tcp)
                return false;
        }
        if (m_tcp->bytesWaiting() == 0) {
            CountEmptyPoll(emptyPolls);
            Wait(m_pacingDelay / 2);
            if (Elapsed(start) > kTcpTimeLimit)
                return false;
            continue;
        }
        if (FeedUntilFrame(m_tcp->readAll()) == FeedResult::Valid) {
            Succeeded(emptyPolls);
            return true;
        }
    }
}

// Feeds bytes in order up to the first complete frame; the rest is dropped.
FeedResult ReaderLink::FeedUntilFrame(const QByteArray &bytes)
{
    for (char byte : bytes) {
        const FeedResult result = m_reply.Feed(byte);
        if (result != FeedResult::NotComplete)
            return result;
    }
    return FeedResult::NotComplete;
}

void ReaderLink::RecoverSerialPort()
{
    if (Elapsed(m_lastRecovery) < kRecoveryInterval)
        return;
    m_lastRecovery = m_pump.now();
    m_serial->close();
    OpenSerialPort();
}

void ReaderLink::RecoverTcpConnection()
{
    if (m_tcp->state() != TcpClientIo::State::Unconnected || Elapsed(m_lastRecovery) < kRecoveryInterval)
        return;
    m_lastRecovery = m_pump.now();
    m_tcp->connectTo(m_host, m_tcpPort);
}

void ReaderLink::CountEmptyPoll(int &emptyPolls)
{
    if (++emptyPolls >= 5 && m_pacingDelay < kMaxPacingDelay)
        ++m_pacingDelay;
}

void ReaderLink::Succeeded(int emptyPolls)
{
    if (emptyPolls == 0 && m_pacingDelay > kMinPacingDelay)
        --m_pacingDelay;
}

void ReaderLink::Wait(int ms)
{
    m_pump.sleep(ms);
    m_pump.runPending();
}

qint64 ReaderLink::Elapsed(qint64 start) { return std::llabs(m_pump.now() - start); }

} // namespace plova
