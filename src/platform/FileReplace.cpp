#include "platform/FileReplace.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plova {

namespace {

QString systemError(const char *step)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
}

bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// The rename reaches the disk only once the folder is synced; a folder that
// cannot be opened for that still has the new file in place.
void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The file a symbolic link ends at, so a settings file kept elsewhere gets
// the change instead of losing its link; the path itself when it is none.
QString linkTarget(const QString &path)
{
    // As many hops as the system follows before it calls it a loop.
    constexpr int kMaxHops = 40;
    QString target = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < kMaxHops; ++hop) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            return target;
        target = info.symLinkTarget();
    }
    return target;
}

} // namespace

QString writeFailureText(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot save %1 (%2). The file is as it was before.").arg(path, reason);
}

bool replaceFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    const QString targetPath = linkTarget(path);
    const QByteArray target = QFile::encodeName(targetPath);
    if (QFileInfo(targetPath).isSymLink()) {
        errno = ELOOP;
        return fail(reason, systemError("cannot follow the link"));
    }
    const QByteArray temporary = target + ".new";
    struct stat old;
    const bool replacing = ::stat(target.constData(), &old) == 0;

    ::unlink(temporary.constData()); // left over from a crash
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(reason, systemError("cannot create a new file beside it"));
    if (replacing)
        ::fchmod(fd, old.st_mode & 07777); // the umask must not change what the old file allowed

    QString error;
    if (!writeAll(fd, bytes))
        error = systemError("write failed");
    else if (::fsync(fd) != 0)
        error = systemError("sync failed");
    if (::close(fd) != 0 && error.isEmpty())
        error = systemError("close failed");
    if (error.isEmpty() && ::rename(temporary.constData(), target.constData()) != 0)
        error = systemError("rename failed");
    if (!error.isEmpty()) {
        ::unlink(temporary.constData());
        return fail(reason, error);
    }
    syncFolder(QFile::encodeName(QFileInfo(targetPath).absolutePath()));
    return true;
}

std::optional<QByteArray> readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace plova
