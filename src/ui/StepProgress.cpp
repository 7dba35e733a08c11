/*
 * Wraps a window-modal QProgressDialog that appears only after half a second. report() turns
 * done/total into tenths of a percent, or ticks when the total is unknown.
 */
#include "ui/StepProgress.h"

namespace plova {

StepProgress::StepProgress(QWidget *parent, const QString &label)
    : m_dialog(label, QStringLiteral("Cancel"), 0, 0, parent)
{
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(500);
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
}

bool StepProgress::report(qint64 done, qint64 total)
{
    if (total > 0) {
        m_dialog.setMaximum(1000);
        // Scaling to 1000 keeps the value in int range: 3 done of 4 gives 750.
        m_dialog.setValue(int(done * 1000 / total));
    } else {
        // With no total, the value cycles 1 to 999 and then 0, so the dialog keeps updating.
        m_dialog.setValue(int(++m_ticks % 1000));
    }
    return !m_dialog.wasCanceled();
}

} // namespace plova
