#pragma once

#include "codec/FrameCodec.h"
#include "link/ByteLink.h"
#include "link/CommSettings.h"
#include "link/LinkPorts.h"
#include "link/Pump.h"
#include "settings/ActiveReader.h"

#include <QByteArray>
#include <memory>
#include <optional>

namespace plova {

// One window's link to the reader in use: sends a command as a request frame
// and waits, letting events run, for one checked reply, over the reader's
// byte link (a serial port or TCP). A pacing delay learned from the exchanges
// keeps the polling close to the reader's reply time.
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
    // TCP connection. False for a serial port that cannot be opened or a
    // reader of no known link mode.
    bool open(const ActiveReader &reader);
    // True when a valid reply frame arrived within the time limit; the reply
    // then holds it. False at once without an open link.
    bool exchange(const QByteArray &command);
    void close();

    const ReplyAssembler &reply() const { return m_reply; }
    int pacingDelay() const { return m_pacingDelay; }

private:
    std::unique_ptr<ByteLink> makeLink(const ActiveReader &reader);
    void sendAtOnce(const QByteArray &request);
    void recover();
    FeedResult feedUntilFrame(const QByteArray &bytes);
    void countEmptyPoll(int &emptyPolls);
    void succeeded(int emptyPolls);
    void wait(int ms);
    // Waits, then says whether the exchange begun at start is still within
    // its time limit.
    bool waitWithinLimit(int ms, qint64 start);
    qint64 elapsed(qint64 start);

    Pump &m_pump;
    LinkPorts m_ports;
    std::unique_ptr<ByteLink> m_link;
    // A serial line rather than a TCP connection: see exchange().
    bool m_serial = false;
    qint64 m_lastRecovery = 0;
    int m_pacingDelay = kInitialPacingDelay;
    ReplyAssembler m_reply;
};

// The TCP port of a reader parameter: a decimal port number, 4001 for a text
// that is not a number, nothing for a number outside 1 to 65535.
std::optional<quint16> tcpPortOf(const QString &parameter);

} // namespace plova
