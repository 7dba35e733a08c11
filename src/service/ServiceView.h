#pragma once

#include "monitor/MonitorView.h"
#include "registry/TagRegistry.h"

#include <array>
#include <functional>

namespace plova {

// Where the service's event lines go, one call per line.
using EventSink = std::function<void(const QString &line)>;

// The monitoring loop's view without a window: every registered tag of the
// plan is selected, readings are counted, and what an operator would see
// (reader answering or not, alarms) becomes event lines.
class ServiceView : public MonitorView
{
public:
    ServiceView(QList<TagEntry> tags, EventSink events);

    // Called when the loop starts running (after its start checks).
    void setOnRunning(std::function<void()> onRunning) { m_onRunning = std::move(onRunning); }
    bool hasRun() const { return m_hasRun; }
    // From here on the loop is ending: a silent tag is not heard again.
    void setStopping() { m_stopping = true; }
    int readings() const { return m_readings; }

    // MonitorView
    void centreOnScreen() override {}
    int tagRowCount() const override { return int(m_tags.size()); }
    QList<SelectedRow> selectedRows() const override;
    void showMessage(const QString &text) override;
    void showDataLogState(const QString &text) override;
    void openReaderList() override {}
    void openTagWindow() override {}
    void showRunning(bool running) override;
    void setCommandsEnabled(bool) override {}
    void setLimitBarsEnabled(bool) override {}
    void resetAlarms() override { m_alarms.fill(false); }
    void clearAlarms() override { m_alarms.fill(false); }
    void spreadLimitBars() override {}
    void raiseAlarm(Quantity quantity, LimitSide side) override { m_alarms[index(quantity, side)] = true; }
    bool isAlarmed(Quantity quantity, LimitSide side) const override { return m_alarms[index(quantity, side)]; }
    void writeGridRow(const QString &, const Moment &, const QString &, const QString &) override { ++m_readings; }
    void readerAnswering(bool answering, const QDateTime &lastAnswer) override;
    const QList<TagEntry> &tags() const { return m_tags; }
    void markTagSilent(const QString &uid, bool silent) override;
    // The event lines tell an alarm already; there is no row to paint.
    void markTagBeyond(const QString &, std::optional<LimitSide>) override {}
    void showStatusNote(const QString &text) override;
    std::unique_ptr<TagChartView> createTagChartWindow(const QString &name, const QString &uid) override;
    void showTagChartWindow(const QString &) override {}

private:
    static int index(Quantity quantity, LimitSide side) { return int(quantity) * 2 + int(side); }

    QList<TagEntry> m_tags;
    EventSink m_events;
    std::function<void()> m_onRunning;
    std::array<bool, 4> m_alarms{};
    QString m_dataLogState;
    QString m_note;
    bool m_hasRun = false;
    bool m_stopping = false;
    int m_readings = 0;
};

} // namespace plova
