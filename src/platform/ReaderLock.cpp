#include "platform/ReaderLock.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plova {

ReaderLock::ReaderLock(const QString &dataFolder, const QString &readerKey)
    : m_path(dataFolder + fileName(readerKey))
{
}

ReaderLock::~ReaderLock() { release(); }

QString ReaderLock::fileName(const QString &readerKey)
{
    // The key comes from the settings file: nothing in it may lead the lock
    // file out of the data folder.
    QString name = readerKey.toUpper();
    for (QChar &c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            c = u'_';
    return name + QStringLiteral(".lock");
}

ReaderLock::Result ReaderLock::tryTake(const QString &holderProgram)
{
    if (isHeld())
        return Result::Taken;
    // flock, not fcntl: its lock belongs to this open of the file, so a
    // second open in the same process conflicts too, and it is never
    // dropped by some other descriptor of the file being closed.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return Result::Taken;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Result::HeldElsewhere;
    }
    m_fd = fd;
    const QByteArray text =
        QStringLiteral("%1 (process %2)").arg(holderProgram).arg(QCoreApplication::applicationPid()).toUtf8();
    if (::ftruncate(m_fd, 0) == 0) [[maybe_unused]]
        const ssize_t written = ::pwrite(m_fd, text.constData(), size_t(text.size()), 0);
    return Result::Taken;
}

void ReaderLock::release()
{
    if (!isHeld())
        return;
    // The holder's text stays: it is only read while the lock is held.
    ::close(m_fd);
    m_fd = -1;
}

QString ReaderLock::holder() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(256)).trimmed();
}

QString readerBusyText(const QString &readerKey, const QString &holder)
{
    const QString who = holder.isEmpty() ? QStringLiteral("another program") : holder;
    return QStringLiteral("Reader %1 is being polled by %2. Stop that program to read the reader here.")
        .arg(readerKey, who);
}

std::unique_ptr<ReaderLock> takeReaderLock(const QString &dataFolder, const QString &readerKey,
                                           const QString &holderProgram, QString *refusal)
{
    auto lock = std::make_unique<ReaderLock>(dataFolder, readerKey);
    if (lock->tryTake(holderProgram) == ReaderLock::Result::HeldElsewhere) {
        if (refusal)
            *refusal = readerBusyText(readerKey, lock->holder());
        return nullptr;
    }
    return lock;
}

} // namespace plova
