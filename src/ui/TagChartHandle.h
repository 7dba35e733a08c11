#pragma once

#include "monitor/TagChart.h"
#include "monitor/TagChartView.h"
#include "settings/AlarmSettings.h"

#include <memory>

class QWidget;

namespace plova {

class TagChartWindow;

// A tag chart window as the monitoring loop keeps it: the model from the
// start, the window itself only once it is to be seen, so a start with many
// tags builds no windows.
class TagChartHandle : public TagChartView
{
public:
    // alarm decides, at each blink, whether the window comes to the front.
    TagChartHandle(const QString &name, const QString &uid, const QWidget *mainWindow, const AlarmSettings &alarm);
    ~TagChartHandle() override;

    void useOwnLimits(const std::optional<TagLimits> &own) override;
    void prepareForLoop(const MonitorSettings &settings, TagAlarmListener *listener) override;
    bool addReading(const TagChartReading &reading, const MonitorSettings &settings) override;

    // The window, built on first use.
    TagChartWindow &window();
    bool hasWindow() const { return m_window != nullptr; }
    const TagChart &model() const { return m_model; }

private:
    TagChart m_model;
    const QWidget *m_mainWindow;
    const AlarmSettings &m_alarm;
    std::unique_ptr<TagChartWindow> m_window;
};

} // namespace plova
