/*
 * Drives one tag's chart window. Each reading is appended to the tag's rolling table and judged by
 * a TagAlarmJudge. For each quantity the judge counted, the value and its limit lines are plotted,
 * the axis widens to fit the extremes, and an alarm message and blink can start. A blink timer
 * calls blinkTick, which toggles unconfirmed alarm panels and may switch to the alarmed page, and
 * confirm goes through the judge and steadies the panel. prepareForLoop must run at a run's start,
 * and m_tableRevision rises with every table change so views can tell when to refresh.
 */
#include "monitor/TagChart.h"
#include "monitor/ReadingRule.h"

#include <cmath>

namespace plova {

namespace {

TagChartPage pageOf(Quantity quantity)
{
    return quantity == Quantity::Temperature ? TagChartPage::Temperature : TagChartPage::Humidity;
}

// Around both limits; a side without a limit gets room for ten degrees or
// percent, and a quantity without limits the bars' range.
std::pair<double, double> axisAround(const AppliedLimits &limits, const Limits &bars)
{
    // Example: limits 2 and 8 give an axis of 1 to 9; only a low limit of 2 gives 1 to 13; no
    // limits give the bars' range with one unit added on each side.
    constexpr double kRoom = 10;
    if (limits.low && limits.high)
        return {*limits.low - 1, *limits.high + 1};
    if (limits.low)
        return {*limits.low - 1, *limits.low + kRoom + 1};
    if (limits.high)
        return {*limits.high - kRoom - 1, *limits.high + 1};
    return {bars.low - 1, bars.high + 1};
}

} // namespace

TagChartSide::TagChartSide(const QString &valuesName)
    : chart(TagChart::kMaxPoints),
      values(&chart.addSeries(valuesName, QString()))
{
    // The limit lines get a point with every value, so they keep no x of
    // their own.
    chart.limitLow().followX(*values);
    chart.limitHigh().followX(*values);
}

TagChart::TagChart(QString name, QString uid)
    : m_judge(std::move(name), std::move(uid)),
      m_temperature(QStringLiteral("SeriesT")),
      m_humidity(QStringLiteral("SeriesH"))
{
}

QString TagChart::caption() const { return name() + QStringLiteral(" [") + uid() + QLatin1Char(']'); }

void TagChart::useOwnLimits(const std::optional<TagLimits> &own)
{
    m_judge.setOwnLimits(own);
    // A limit line gets a point with every value while its limit is set, so
    // one whose limit went would be out of step with the values' times.
    const MonitorSettings bars;
    for (Quantity quantity : kQuantities) {
        const AppliedLimits limits = appliedLimits(bars, own, quantity);
        if (!limits.low)
            side(quantity).chart.limitLow().clear();
        if (!limits.high)
            side(quantity).chart.limitHigh().clear();
    }
}

void TagChart::prepareForLoop(const MonitorSettings &settings, TagAlarmListener *listener)
{
    m_judge.startLoop(listener);
    m_table.clear();
    // The revision rises with the cleared table as with any append, so a view notices the change.
    ++m_tableRevision;
    for (Quantity quantity : kQuantities) {
        TagChartSide &page = side(quantity);
        const auto [axisMin, axisMax] = axisAround(m_judge.limits(settings, quantity), limitsOf(settings, quantity));
        page.chart.setTitle(QString());
        page.chart.setAxisRange(axisMin, axisMax);
        // Minutes become milliseconds: 5 gives 300000.
        page.chart.setGapMs(qint64(settings.gapMinutes) * 60000);
        page.chart.limitLow().clear();
        page.chart.limitHigh().clear();
        page.values->clear();
        page.values->setTitle(name());
    }
}

bool TagChart::addReading(const TagChartReading &reading, const MonitorSettings &settings)
{
    // The chart's own uid, which the table's rows share, rather than the
    // reading's copy.
    m_table.appendRolling(
        uid(), TableReading::of(reading.now, reading.temperature, reading.humidity, !reading.humidityText.isEmpty()),
        settings.maxRecordCount);
    ++m_tableRevision;

    const ReadingVerdict verdict = m_judge.judge(reading, settings);
    bool blinkStarted = false;
    for (Quantity quantity : kQuantities)
        if (const std::optional<QuantityVerdict> &judged = verdict[std::size_t(quantity)])
            blinkStarted |= addValue(quantity, reading.value(quantity), *judged, reading);
    return blinkStarted;
}

bool TagChart::addValue(Quantity quantity, double value, const QuantityVerdict &verdict, const TagChartReading &reading)
{
    TagChartSide &page = side(quantity);
    const Extremes &extremes = verdict.extremes;
    bool blinkStarted = false;

    // A side without a limit never crosses, but its values still need room.
    if (verdict.low.crossed || (!verdict.limits.low && extremes.lowest < page.chart.axisMin())) {
        // trunc rounds toward zero, so 1 is subtracted to make room below. With an axis minimum of
        // 1 and a lowest of -3.4, whole is -3 and the minimum becomes -4. With a lowest of 1.5,
        // whole is 1, which is not above 1, so the minimum becomes 0.
        const double whole = std::trunc(extremes.lowest);
        if (!(whole > page.chart.axisMin()))
            page.chart.setAxisMin(whole - 1);
    }
    if (verdict.low.crossed)
        blinkStarted |= showAlarm(quantity, LimitSide::Low, verdict, reading.now);
    if (verdict.high.crossed || (!verdict.limits.high && extremes.highest > page.chart.axisMax())) {
        // The mirror of the low side: a highest of 30.7 under an axis maximum of 30 gives whole 30
        // and a maximum of 31.
        const double whole = std::trunc(extremes.highest);
        if (!(whole < page.chart.axisMax()))
            page.chart.setAxisMax(whole + 1);
    }
    if (verdict.high.crossed)
        blinkStarted |= showAlarm(quantity, LimitSide::High, verdict, reading.now);
    page.shownExtremes = extremes;

    const double x = reading.now.x();
    // Limit points share the value's x, which is why the limit lines can follow the values' x.
    if (verdict.limits.low)
        page.chart.limitLow().append(x, *verdict.limits.low);
    if (verdict.limits.high)
        page.chart.limitHigh().append(x, *verdict.limits.high);
    // Both titles are handed over as numbers; their text is made only when the chart draws them.
    page.values->setTitle(ExtremesTitle{reading.name, quantity, extremes});
    page.values->append(x, value);
    page.chart.setTitle(ReadingTitle{reading.name, reading.now, quantity, value, extremes});
    return blinkStarted;
}

bool TagChart::showAlarm(Quantity quantity, LimitSide limitSide, const QuantityVerdict &verdict, const Moment &now)
{
    TagChartSide &page = side(quantity);
    const LimitVerdict &limit = verdict.of(limitSide);
    // The message names this reading only for a new alarm, or for one crossed again after a
    // confirmation.
    if (limit.renewed)
        page.message = (limitSide == LimitSide::Low ? QStringLiteral("Min :") : QStringLiteral("Max :"))
                       + shortestNumber(verdict.extreme(limitSide)) + QLatin1Char(' ') + now.date + QLatin1Char(' ')
                       + now.time;
    // Returns true only to the alarm that turns the timer on; a confirmed limit never starts it.
    if (m_blinkTimerOn || limit.confirmed)
        return false;
    m_blinkTimerOn = true;
    return true;
}

bool TagChart::blinkTick()
{
    bool blinked = false;
    for (Quantity quantity : kQuantities) {
        TagChartSide &page = side(quantity);
        for (LimitSide limitSide : kLimitSides) {
            if (!m_judge.alarmed(quantity, limitSide))
                continue;
            LimitPanel &panel = page.panel(limitSide);
            // A confirmed alarm shows steadily: its value visible and the message no longer red.
            if (m_judge.confirmed(quantity, limitSide)) {
                panel.valueHidden = false;
                page.messageRed = false;
                continue;
            }
            // pageSwitched stays set here, so each page takes the view over at most once.
            if (m_activePage != pageOf(quantity) && !page.pageSwitched) {
                page.pageSwitched = true;
                m_activePage = pageOf(quantity);
            }
            // The message turns red in step with the panel's hidden phase.
            panel.valueHidden = !panel.valueHidden;
            page.messageRed = panel.valueHidden;
            blinked = true;
        }
    }
    return blinked;
}

bool TagChart::confirm(Quantity quantity, LimitSide limitSide, const QString &comment)
{
    if (!m_judge.confirm(quantity, limitSide, comment))
        return false;
    // The value shows again at once rather than waiting for the next tick.
    side(quantity).panel(limitSide).valueHidden = false;
    return true;
}

} // namespace plova
