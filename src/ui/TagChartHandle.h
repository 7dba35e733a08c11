#pragma once

#include "TagChart.h"
#include "TagChartView.h"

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
    TagChartHandle(const QString &name, const QString &uid, const QWidget *mainWindow);
    ~TagChartHandle() override;

    void prepareForLoop(const MonitorSettings &settings) override;
    bool addReading(const TagChartReading &reading, const MonitorSettings &settings) override;

    // The window, built on first use.
    TagChartWindow &window();
    bool hasWindow() const { return m_window != nullptr; }
    const TagChart &model() const { return m_model; }

private:
    TagChart m_model;
    const QWidget *m_mainWindow;
    std::unique_ptr<TagChartWindow> m_window;
};

} // namespace plova
