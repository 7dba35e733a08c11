#pragma once

#include "support/LineProcess.h"

#include <map>

namespace plova::test {

// plova-reader-sim as a child process of a test: started with arguments,
// awaited until it prints "ready" (bounded), stopped with SIGTERM.
class ReaderSimProcess : public LineProcess
{
public:
    // True when PLOVA_READER_SIM names the simulator binary.
    static bool available();

    // Starts the simulator and waits up to timeoutMs for "ready". False when
    // it is not available, exits or does not become ready in time.
    bool start(const QStringList &arguments, int timeoutMs = 10000);

    // From its start-up lines: "tcp: HOST:PORT" and "pty: DEVICE".
    QString tcpHost() const { return m_tcpHost; }
    quint16 tcpPort() const { return m_tcpPort; }
    QString ptyDevice() const { return m_ptyDevice; }

    // What a --count-file holds once the simulator has stopped: readings
    // delivered per UID.
    static std::map<QString, int> readCounts(const QString &countFile);

protected:
    void noteLine(const QString &line) override;

private:
    QString m_tcpHost;
    quint16 m_tcpPort = 0;
    QString m_ptyDevice;
};

} // namespace plova::test
