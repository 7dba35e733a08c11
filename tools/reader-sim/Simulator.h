#pragma once

#include "ReaderEngine.h"
#include "SendCount.h"
#include "SimConfig.h"

#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <memory>

namespace plova::sim {

class PtyFront;
class TcpFront;

// The whole reader: its tags and faults, its TCP and pty sides, its
// scheduled outages and the count of what it sent.
class Simulator : public QObject
{
    Q_OBJECT

public:
    using Say = std::function<void(const QString &line)>;

    Simulator(const SimConfig &config, Say say, QObject *parent = nullptr);
    ~Simulator() override;

    // Starts serving and prints the "tcp:", "pty:", "tag:" and "ready" lines.
    bool start(QString *error);
    // Stops serving and leaves the count where it was asked for; false when
    // the count file could not be written.
    bool finish(QString *error);

    const SendCount &counts() const { return m_counts; }

private:
    double seconds() const { return m_clock.nsecsElapsed() / 1e9; }
    void scheduleOutages();
    void reboot(int downMs);
    bool openPty(QString *error);

    SimConfig m_config;
    Say m_say;
    ReaderEngine m_engine;
    SendCount m_counts;
    QElapsedTimer m_clock;
    std::unique_ptr<TcpFront> m_tcp;
    std::unique_ptr<PtyFront> m_pty;
};

} // namespace plova::sim
