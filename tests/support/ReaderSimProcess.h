#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace plova::test {

// plova-reader-sim as a child process of a test: started with arguments,
// awaited until it prints "ready" (bounded), stopped with SIGTERM.
class ReaderSimProcess
{
public:
    ReaderSimProcess() = default;
    ~ReaderSimProcess();
    ReaderSimProcess(const ReaderSimProcess &) = delete;
    ReaderSimProcess &operator=(const ReaderSimProcess &) = delete;

    // True when PLOVA_READER_SIM names the simulator binary.
    static bool available();

    // Starts the simulator and waits up to timeoutMs for "ready". False when
    // it is not available, exits or does not become ready in time.
    bool start(const QStringList &arguments, int timeoutMs = 10000);
    // SIGTERM, then waits up to timeoutMs for the exit (killed after that).
    // True when it exited by itself with status 0.
    bool stop(int timeoutMs = 5000);

    // Waits up to timeoutMs for a new output line starting with prefix and
    // gives the rest of it, trimmed; nullopt on time-out or exit.
    std::optional<QString> waitForLine(const QString &prefix, int timeoutMs = 10000);

    // From its start-up lines: "tcp: HOST:PORT" and "pty: DEVICE".
    QString tcpHost() const { return m_tcpHost; }
    quint16 tcpPort() const { return m_tcpPort; }
    QString ptyDevice() const { return m_ptyDevice; }

    // Every complete line it printed so far, and its error output.
    const QStringList &lines() const { return m_lines; }
    QString errorOutput();

private:
    bool readLines(int timeoutMs);
    void note(const QString &line);

    QProcess m_process;
    QStringList m_lines;
    int m_consumed = 0;
    QByteArray m_partial;
    QString m_tcpHost;
    quint16 m_tcpPort = 0;
    QString m_ptyDevice;
};

} // namespace plova::test
