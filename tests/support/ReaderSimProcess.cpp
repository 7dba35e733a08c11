#include "ReaderSimProcess.h"

#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QFileInfo>

namespace plova::test {

ReaderSimProcess::~ReaderSimProcess() { stop(); }

bool ReaderSimProcess::available()
{
    const QString path = readerSimPath();
    return !path.isEmpty() && QFileInfo(path).isExecutable();
}

bool ReaderSimProcess::start(const QStringList &arguments, int timeoutMs)
{
    if (!available() || m_process.state() != QProcess::NotRunning)
        return false;
    m_process.start(readerSimPath(), arguments);
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    return waitForLine(QStringLiteral("ready"), timeoutMs).has_value();
}

bool ReaderSimProcess::stop(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return false;
    m_process.terminate();
    const bool exited = m_process.waitForFinished(timeoutMs);
    if (!exited) {
        m_process.kill();
        m_process.waitForFinished(timeoutMs);
    }
    readLines(0);
    return exited && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

std::optional<QString> ReaderSimProcess::waitForLine(const QString &prefix, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (m_consumed < m_lines.size()) {
            const QString &line = m_lines.at(m_consumed++);
            if (line.startsWith(prefix))
                return line.mid(prefix.size()).trimmed();
        }
        if (deadline.hasExpired() || !readLines(int(deadline.remainingTime())))
            return std::nullopt;
    }
}

QString ReaderSimProcess::errorOutput() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

// Takes what arrived, waiting up to timeoutMs for something; false when
// nothing can come any more or nothing came.
bool ReaderSimProcess::readLines(int timeoutMs)
{
    if (m_process.bytesAvailable() == 0 && !m_process.waitForReadyRead(timeoutMs))
        return false;
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        note(QString::fromLocal8Bit(m_partial.left(end)).trimmed());
        m_partial.remove(0, end + 1);
    }
    return true;
}

void ReaderSimProcess::note(const QString &line)
{
    m_lines.append(line);
    if (line.startsWith(QLatin1String("tcp: "))) {
        const QString address = line.mid(5).trimmed();
        const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
        m_tcpHost = address.left(colon).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        m_tcpPort = address.mid(colon + 1).toUShort();
    } else if (line.startsWith(QLatin1String("pty: "))) {
        m_ptyDevice = line.mid(5).trimmed();
    }
}

} // namespace plova::test
