/*
 * Passes the monitoring loop's calls on to the chart model, which exists from construction. It
 * keeps the window, if one has been built, in step with the model.
 */
#include "ui/TagChartHandle.h"

#include "ui/TagChartWindow.h"

namespace plova {

TagChartHandle::TagChartHandle(const QString &name, const QString &uid, const QWidget *mainWindow,
                               const AlarmSettings &alarm)
    : m_model(name, uid),
      m_mainWindow(mainWindow),
      m_alarm(alarm)
{
}

TagChartHandle::~TagChartHandle() = default;

void TagChartHandle::useOwnLimits(const std::optional<TagLimits> &own)
{
    m_model.useOwnLimits(own);
    // Only a visible window is refreshed here. A hidden one refreshes itself in showEvent.
    if (m_window && m_window->isVisible())
        m_window->refresh();
}

void TagChartHandle::prepareForLoop(const MonitorSettings &settings, TagAlarmListener *listener)
{
    m_model.prepareForLoop(settings, listener);
    if (m_window && m_window->isVisible())
        m_window->refresh();
}

bool TagChartHandle::addReading(const TagChartReading &reading, const MonitorSettings &settings)
{
    const bool blinkStarted = m_model.addReading(reading, settings);
    // A starting blink builds the window, so the modelChanged below reaches it and starts its
    // blink timer. Building it does not show it.
    if (blinkStarted)
        window();
    if (m_window)
        m_window->modelChanged();
    return blinkStarted;
}

TagChartWindow &TagChartHandle::window()
{
    if (!m_window)
        m_window = std::make_unique<TagChartWindow>(m_model, m_mainWindow, m_alarm);
    return *m_window;
}

} // namespace plova
