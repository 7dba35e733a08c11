#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace plova::test {

// A program run as a child process of a test whose standard output is read
// line by line; every wait is bounded. Stopped with SIGTERM when dropped.
class LineProcess
{
public:
    LineProcess() = default;
    virtual ~LineProcess();
    LineProcess(const LineProcess &) = delete;
    LineProcess &operator=(const LineProcess &) = delete;

    // False when the program cannot be started within timeoutMs.
    bool launch(const QString &program, const QStringList &arguments, int timeoutMs = 10000);
    // SIGTERM, then waits up to timeoutMs for the exit (killed after that).
    // True when it exited by itself with status 0.
    bool stop(int timeoutMs = 5000);
    // Waits up to timeoutMs for the exit; its status, or nullopt when it is
    // still running or crashed.
    std::optional<int> waitForExit(int timeoutMs = 10000);

    // Waits up to timeoutMs for a new output line starting with prefix and
    // gives the rest of it, trimmed; nullopt on time-out or exit.
    std::optional<QString> waitForLine(const QString &prefix, int timeoutMs = 10000);

    // Every complete line it printed so far, and its error output.
    const QStringList &lines() const { return m_lines; }
    QString errorOutput();
    QProcess &process() { return m_process; }

protected:
    // Each complete output line as it arrives.
    virtual void noteLine(const QString & /*line*/) {}

private:
    bool readLines(int timeoutMs);

    QProcess m_process;
    QStringList m_lines;
    int m_consumed = 0;
    QByteArray m_partial;
    QByteArray m_errors;
};

} // namespace plova::test
