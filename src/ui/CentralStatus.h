#pragma once

#include "platform/AppPaths.h"
#include "settings/CentralSettings.h"

#include <QObject>
#include <memory>

class QLabel;
class QStatusBar;

namespace plova {

class CentralForwarder;
struct ForwarderState;

// The forwarding to the central database while the main window is open, and
// its state in the status bar ("Central: up to date").
class CentralStatus : public QObject
{
    Q_OBJECT
public:
    CentralStatus(QStatusBar *bar, AppPaths paths);
    ~CentralStatus() override;

    // Forwards with these settings from now on (or stops, when they are off).
    void restart(const CentralSettings &settings);
    QString text() const;

private:
    void show(const ForwarderState &state);

    AppPaths m_paths;
    QLabel *m_panel;
    std::unique_ptr<CentralForwarder> m_forwarder;
};

} // namespace plova
