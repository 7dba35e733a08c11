#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace plova {

// Turns SIGINT and SIGTERM into a Qt signal on the event loop (the handler
// only writes the number to a socket pair).
class SignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

    bool ok() const { return m_notifier != nullptr; }

signals:
    void caught(int signalNumber);

private:
    void onReadable();

    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace plova
