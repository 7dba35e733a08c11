/*
 * The child's output is gathered into complete lines by readLines(), which every wait calls;
 * waitForLine() walks those lines with a cursor, so each line is matched at most once, and
 * noteLine() lets subclasses watch them as they come. stop() and waitForExit() collect the last
 * output before returning.
 */
#include "support/LineProcess.h"

#include <QDeadlineTimer>

namespace plova::test {

LineProcess::~LineProcess() { stop(); }

bool LineProcess::launch(const QString &program, const QStringList &arguments, int timeoutMs)
{
    // A process still running is not restarted; launch fails instead.
    if (m_process.state() != QProcess::NotRunning)
        return false;
    m_process.start(program, arguments);
    return m_process.waitForStarted(timeoutMs);
}

bool LineProcess::stop(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return false;
    // terminate() sends SIGTERM; kill() below sends SIGKILL only if the wait times out.
    m_process.terminate();
    const bool exited = m_process.waitForFinished(timeoutMs);
    if (!exited) {
        m_process.kill();
        m_process.waitForFinished(timeoutMs);
    }
    // Collects whatever output is left, without waiting, so lines() is complete after the exit.
    readLines(0);
    return exited && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

std::optional<int> LineProcess::waitForExit(int timeoutMs)
{
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs))
        return std::nullopt;
    readLines(0);
    if (m_process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return m_process.exitCode();
}

std::optional<QString> LineProcess::waitForLine(const QString &prefix, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (m_consumed < m_lines.size()) {
            // Lines that do not match are consumed too, so a later wait looks only at newer lines.
            const QString &line = m_lines.at(m_consumed++);
            if (line.startsWith(prefix))
                return line.mid(prefix.size()).trimmed();
        }
        // Passes the time left, so all the reads together stay within timeoutMs.
        if (deadline.hasExpired() || !readLines(int(deadline.remainingTime())))
            return std::nullopt;
    }
}

QString LineProcess::errorOutput()
{
    // Standard error is kept in m_errors because reading it drains it from QProcess.
    m_errors += m_process.readAllStandardError();
    return QString::fromLocal8Bit(m_errors);
}

// Takes what arrived, waiting up to timeoutMs for something; false when
// nothing can come any more or nothing came.
bool LineProcess::readLines(int timeoutMs)
{
    // Waits only when nothing is buffered; false at time-out or once the process has finished.
    if (m_process.bytesAvailable() == 0 && !m_process.waitForReadyRead(timeoutMs))
        return false;
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        // trimmed() also drops a carriage return before the newline; an unfinished last line stays
        // in m_partial until its newline arrives.
        const QString line = QString::fromLocal8Bit(m_partial.left(end)).trimmed();
        m_lines.append(line);
        noteLine(line);
        m_partial.remove(0, end + 1);
    }
    return true;
}

} // namespace plova::test
