#pragma once

#include "central/CentralSession.h"

#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace plova {

// The busy sign of a call to the central database: a moving bar, what it
// waits for and Cancel, shown only while a call runs. The call runs on a
// thread of its own; the window's events keep flowing until it ends.
class CentralWait : public QWidget
{
    Q_OBJECT
public:
    CentralWait(const QString &text, QWidget *parent = nullptr);

    // Runs `call` off this thread and returns once it has ended; Cancel
    // calls `cancel`. Runs nothing while a call runs already.
    void run(const std::function<void()> &call, const std::function<void()> &cancel);
    // run() as a session's runner.
    CentralRunner runner();
    bool isBusy() const { return m_busy; }

public slots:
    void btnCancelWaitClick();

signals:
    // Before a call starts and after it ended: the window keeps its inputs
    // still meanwhile.
    void busyChanged(bool busy);

private:
    QProgressBar *m_bar = nullptr;
    QPushButton *btnCancelWait = nullptr;
    std::function<void()> m_cancel;
    bool m_busy = false;
};

} // namespace plova
