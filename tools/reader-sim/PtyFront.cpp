#include "PtyFront.h"

#include "Peer.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace plova::sim {

namespace {

constexpr int kReadChunk = 4096;
// Reading the master side fails while nobody has the device open (never,
// as long as our own descriptor holds it); look again after this pause.
constexpr int kHangUpRetryMs = 50;
// A serial port opened in exclusive mode stays so when its owner dies
// without closing it; with no request for this long it is released again.
constexpr int kExclusiveReleaseMs = 1000;

} // namespace

class PtyPeer : public Peer
{
public:
    PtyPeer(int master, int slave, QObject *parent)
        : Peer(parent),
          m_master(master),
          m_slave(slave),
          m_readNotifier(master, QSocketNotifier::Read),
          m_writeNotifier(master, QSocketNotifier::Write)
    {
        m_writeNotifier.setEnabled(false);
        connect(&m_readNotifier, &QSocketNotifier::activated, this, &PtyPeer::readAvailable);
        connect(&m_writeNotifier, &QSocketNotifier::activated, this, &PtyPeer::flush);
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, [this] { m_readNotifier.setEnabled(true); });
        m_release.setInterval(kExclusiveReleaseMs);
        connect(&m_release, &QTimer::timeout, this, [this] { ::ioctl(m_slave, TIOCNXCL); });
        m_release.start();
    }

    ~PtyPeer() override
    {
        m_readNotifier.setEnabled(false);
        m_writeNotifier.setEnabled(false);
        ::close(m_slave);
        ::close(m_master);
    }

    void write(const QByteArray &bytes) override
    {
        m_pending += bytes;
        flush();
    }

    void drop() override {}

private:
    void readAvailable()
    {
        char buffer[kReadChunk];
        for (;;) {
            const ssize_t got = ::read(m_master, buffer, sizeof buffer);
            if (got > 0) {
                m_release.start();
                emit received(QByteArray(buffer, int(got)));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got == 0 || errno == EIO) {
                m_readNotifier.setEnabled(false);
                m_retry.start(kHangUpRetryMs);
            }
            return;
        }
    }

    void flush()
    {
        while (!m_pending.isEmpty()) {
            const ssize_t put = ::write(m_master, m_pending.constData(), size_t(m_pending.size()));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                // Full (or hung up): wait until the device takes bytes again.
                m_writeNotifier.setEnabled(true);
                return;
            }
            m_pending.remove(0, put);
            m_delivered += put;
            emit delivered(m_delivered);
        }
        m_writeNotifier.setEnabled(false);
    }

    int m_master;
    int m_slave;
    QSocketNotifier m_readNotifier;
    QSocketNotifier m_writeNotifier;
    QTimer m_retry;
    QTimer m_release;
    QByteArray m_pending;
    qint64 m_delivered = 0;
};

PtyFront::PtyFront(Conversation::Responder responder, SendCount &counts, QString linkPath, QObject *parent)
    : QObject(parent),
      m_responder(std::move(responder)),
      m_counts(counts),
      m_linkPath(std::move(linkPath))
{
}

PtyFront::~PtyFront() { close(); }

bool PtyFront::open(QString *error)
{
    delete m_peer;
    auto fail = [error](const char *step, int master) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
        if (master >= 0)
            ::close(master);
        return false;
    };
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return fail("posix_openpt", -1);
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return fail("grantpt/unlockpt", master);
    const char *name = ::ptsname(master);
    if (!name)
        return fail("ptsname", master);
    const QString device = QString::fromLocal8Bit(name);
    // Holding the device open keeps the pair alive between the program's
    // opens, so reading the master side never reports a hang-up.
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0)
        return fail("open pty device", master);
    termios raw{};
    if (::tcgetattr(slave, &raw) != 0) {
        ::close(slave);
        return fail("tcgetattr", master);
    }
    ::cfmakeraw(&raw);
    if (::tcsetattr(slave, TCSANOW, &raw) != 0) {
        ::close(slave);
        return fail("tcsetattr", master);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    m_devicePath = device;
    m_peer = new PtyPeer(master, slave, this);
    new Conversation(m_peer, m_responder, m_counts, m_peer);
    return pointLink(error);
}

void PtyFront::close()
{
    delete m_peer;
    removeLink();
}

bool PtyFront::pointLink(QString *error)
{
    if (m_linkPath.isEmpty())
        return true;
    // A new link under a temporary name, renamed over the old one, so the
    // path never dangles or goes missing while it moves.
    const QByteArray link = QFile::encodeName(m_linkPath);
    const QByteArray temporary = link + ".new";
    ::unlink(temporary.constData());
    if (::symlink(QFile::encodeName(m_devicePath).constData(), temporary.constData()) != 0
        || ::rename(temporary.constData(), link.constData()) != 0) {
        if (error)
            *error = QStringLiteral("cannot link %1: %2").arg(m_linkPath, QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

void PtyFront::removeLink()
{
    if (m_linkPath.isEmpty())
        return;
    // Only our own link goes: the path may have been taken over meanwhile.
    const QFileInfo info(m_linkPath);
    if (info.isSymLink() && info.symLinkTarget() == m_devicePath)
        QFile::remove(m_linkPath);
}

} // namespace plova::sim
