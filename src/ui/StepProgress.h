#pragma once

#include <QProgressDialog>

namespace plova {

// A modal progress dialog around a long step that reports now and then; it
// shows only when the step takes a while.
class StepProgress
{
public:
    StepProgress(QWidget *parent, const QString &label);

    // `done` of `total` (0 when unknown); false once cancelled.
    bool report(qint64 done, qint64 total);

private:
    QProgressDialog m_dialog;
    qint64 m_ticks = 0;
};

} // namespace plova
