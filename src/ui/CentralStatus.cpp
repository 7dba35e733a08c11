/*
 * Runs a CentralForwarder for the main window and shows its state in a permanent status bar label.
 * restart replaces the forwarder; the forwarder reports from its own thread, and each report is
 * posted to this object's thread before the label is touched.
 */
#include "ui/CentralStatus.h"

#include "central/CentralForwarder.h"

#include <QLabel>
#include <QStatusBar>

namespace plova {

CentralStatus::CentralStatus(QStatusBar *bar, AppPaths paths)
    : m_paths(std::move(paths)),
      m_panel(new QLabel(bar))
{
    m_panel->setObjectName(QStringLiteral("sbCentral"));
    m_panel->setTextFormat(Qt::PlainText);
    bar->addPermanentWidget(m_panel);
}

CentralStatus::~CentralStatus() = default;

void CentralStatus::restart(const CentralSettings &settings)
{
    // The old forwarder is destroyed before the new one is made, so two forwarders never run at
    // once.
    m_forwarder.reset();
    m_forwarder = std::make_unique<CentralForwarder>(
        m_paths.dataFolder, m_paths.dataLogFile, settings, [this](const ForwarderState &state) {
            // From the forwarder's thread to the window's.
            QMetaObject::invokeMethod(
                this, [this, state] { show(state); }, Qt::QueuedConnection);
        });
    m_forwarder->start();
}

QString CentralStatus::text() const { return m_panel->text(); }

void CentralStatus::show(const ForwarderState &state)
{
    m_panel->setText(QStringLiteral("Central: ") + forwarderStateText(state));
    // The tooltip carries the reason only for an error state and is cleared for every other state.
    m_panel->setToolTip(state.kind == ForwarderState::Kind::Error ? state.reason : QString());
}

} // namespace plova
