#pragma once

#include "monitor/ChartModel.h"
#include "monitor/Extremes.h"
#include "monitor/Quantity.h"
#include "monitor/ReadingTable.h"
#include "monitor/TagAlarmJudge.h"
#include "monitor/TagAlarmListener.h"
#include "monitor/TagChartView.h"

#include <QString>

namespace plova {

enum class TagChartPage { Data, Temperature, Humidity };

// The value panel of one limit of a tag chart page, which blinks while the
// limit's alarm is unconfirmed.
struct LimitPanel
{
    bool valueHidden = false; // the digits are in the window background colour
};

// The Temperature or the Humidity page of a tag chart window.
struct TagChartSide
{
    explicit TagChartSide(const QString &valuesName);
    TagChartSide(const TagChartSide &) = delete;
    TagChartSide &operator=(const TagChartSide &) = delete;

    ChartModel chart;
    PointSeries *values; // owned by chart
    // The extremes of the latest value shown, which the window shows as
    // "0" until the first.
    Extremes shownExtremes{0, 0, false};
    QString message;
    bool messageRed = true;
    LimitPanel low;
    LimitPanel high;
    bool pageSwitched = false;

    QString minText() const { return shortestNumber(shownExtremes.lowest); }
    QString maxText() const { return shortestNumber(shownExtremes.highest); }
    LimitPanel &panel(LimitSide side) { return side == LimitSide::Low ? low : high; }
};

// What a tag chart window shows and how its alarms behave, without the
// window: its table of latest readings, its two chart pages, how its alarms
// blink and switch pages, and the state of its two timers. Its tag's alarm
// judge decides the alarms.
class TagChart
{
public:
    // Each line keeps at most this many points, so a loop that runs for
    // weeks stays bounded in memory and drawing time.
    static constexpr std::size_t kMaxPoints = 10000;

    TagChart(QString name, QString uid);

    const QString &name() const { return m_judge.name(); }
    const QString &uid() const { return m_judge.uid(); }
    QString caption() const;

    // The tag's own limits, or none for the main window's; a limit line
    // whose limit is no longer set is emptied.
    void useOwnLimits(const std::optional<TagLimits> &own);
    // listener (may be null) keeps the record of the tag's limit alarms.
    void prepareForLoop(const MonitorSettings &settings, TagAlarmListener *listener = nullptr);
    // True when this reading switches the blink timer on.
    bool addReading(const TagChartReading &reading, const MonitorSettings &settings);

    // The blink timer's tick; true when something blinked (the window then
    // comes to the front and shows itself).
    bool blinkTick();
    // A "confirm" button; only an alarm that is set can be confirmed. True
    // when it confirmed one; the comment goes to the journal.
    bool confirm(Quantity quantity, LimitSide side, const QString &comment = {});
    void shown() { m_followTimerOn = true; }
    // The close box hides the window and stops both timers.
    void closed() { m_blinkTimerOn = m_followTimerOn = false; }

    bool blinkTimerOn() const { return m_blinkTimerOn; }
    bool followTimerOn() const { return m_followTimerOn; }
    TagChartPage activePage() const { return m_activePage; }
    void setActivePage(TagChartPage page) { m_activePage = page; }

    const TagAlarmJudge &judge() const { return m_judge; }
    const ReadingTable &table() const { return m_table; }
    quint64 tableRevision() const { return m_tableRevision; }
    TagChartSide &side(Quantity quantity) { return quantity == Quantity::Temperature ? m_temperature : m_humidity; }
    const TagChartSide &side(Quantity quantity) const
    {
        return quantity == Quantity::Temperature ? m_temperature : m_humidity;
    }

private:
    bool addValue(Quantity quantity, double value, const QuantityVerdict &verdict, const TagChartReading &reading);
    bool showAlarm(Quantity quantity, LimitSide side, const QuantityVerdict &verdict, const Moment &now);

    TagAlarmJudge m_judge;
    ReadingTable m_table;
    quint64 m_tableRevision = 0;
    TagChartSide m_temperature;
    TagChartSide m_humidity;
    TagChartPage m_activePage = TagChartPage::Data;
    bool m_blinkTimerOn = false;
    bool m_followTimerOn = false;
};

} // namespace plova
