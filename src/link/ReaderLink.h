#pragma once

#include "codec/FrameCodec.h"
#include "link/CommSettings.h"
#include "link/LinkPorts.h"
#include "link/Pump.h"
#include "settings/ActiveReader.h"

#include <QByteArray>
#include <memory>
#include <optional>

namespace plova {

// One window's link to the reader in use: sends a command as a request frame
// and waits, letting events run, for one checked reply, over a serial port or
// TCP. A pacing delay learned from the exchanges keeps the polling close to
// the reader's reply time.
class ReaderLink
{
public:
    static constexpr int kInitialPacingDelay = 25;
    static constexpr int kMinPacingDelay = 5;
    static constexpr int kMaxPacingDelay = 50;
    static constexpr int kSerialTimeLimit = 500;
    static constexpr int kTcpTimeLimit = 2500;
    static constexpr int kDefaultTcpPort = 4001;
    // A lost connection or hung-up port is tried again at most this often.
    static constexpr int kRecoveryInterval = 1000;

    explicit ReaderLink(Pump &pump, LinkPorts ports = qtLinkPorts());
    ~ReaderLink();
    ReaderLink(const ReaderLink &) = delete;
    ReaderLink &operator=(const ReaderLink &) = delete;

    // Closes what was open, then opens the reader's serial port or starts the
    // TCP connection; the link keeps its own copy of the reader.
    bool open(const ActiveReader &reader);
    // True when a valid reply frame arrived within the time limit; the reply
    // then holds it. False at once without an open link of the reader's mode.
    bool exchange(const QByteArray &command);
    void close();

    const ReplyAssembler &reply() const { return m_reply; }
    int pacingDelay() const { return m_pacingDelay; }

private:
    bool openSerial();
    bool openTcp();
    bool exchangeSerial(const QByteArray &request);
    bool exchangeTcp(const QByteArray &request);
    bool openSerialPort();
    void recoverSerialPort();
    void recoverTcpConnection();
    void connectTcp();
    FeedResult feedUntilFrame(const QByteArray &bytes);
    void countEmptyPoll(int &emptyPolls);
    void succeeded(int emptyPolls);
    void wait(int ms);
    qint64 elapsed(qint64 start);

    Pump &m_pump;
    LinkPorts m_ports;
    std::optional<ActiveReader> m_reader;
    std::unique_ptr<SerialPortIo> m_serial;
    std::unique_ptr<TcpClientIo> m_tcp;
    QString m_portName;
    CommSettings m_commSettings;
    QString m_host;
    std::optional<quint16> m_tcpPort;
    qint64 m_lastRecovery = 0;
    int m_pacingDelay = kInitialPacingDelay;
    ReplyAssembler m_reply;
};

// The TCP port of a reader parameter: a decimal port number, 4001 for a text
// that is not a number, nothing for a number outside 1 to 65535.
std::optional<quint16> tcpPortOf(const QString &parameter);

} // namespace plova
