#include "monitor/TagChart.h"

#include "monitor/ReadingRule.h"

#include <cmath>

namespace plova {

namespace {

TagChartPage pageOf(Quantity quantity)
{
    return quantity == Quantity::Temperature ? TagChartPage::Temperature : TagChartPage::Humidity;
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
    : m_name(std::move(name)),
      m_uid(std::move(uid)),
      m_temperature(QStringLiteral("SeriesT")),
      m_humidity(QStringLiteral("SeriesH"))
{
}

QString TagChart::caption() const { return m_name + QStringLiteral(" [") + m_uid + QLatin1Char(']'); }

void TagChart::prepareForLoop(const MonitorSettings &settings, TagAlarmListener *listener)
{
    m_listener = listener;
    m_table.clear();
    ++m_tableRevision;
    for (Quantity quantity : kQuantities) {
        TagChartSide &page = side(quantity);
        const Limits limits = limitsOf(settings, quantity);
        page.chart.setTitle(QString());
        page.chart.setAxisRange(limits.low - 1, limits.high + 1);
        page.chart.limitLow().clear();
        page.chart.limitHigh().clear();
        page.values->clear();
        page.values->setTitle(m_name);
    }
}

bool TagChart::addReading(const TagChartReading &reading, const MonitorSettings &settings)
{
    // The chart's own uid, which the table's rows share, rather than the
    // reading's copy.
    m_table.appendRolling(
        m_uid, TableReading::of(reading.now, reading.temperature, reading.humidity, !reading.humidityText.isEmpty()),
        settings.maxRecordCount);
    ++m_tableRevision;

    bool blinkStarted = false;
    if (countsAsReading(settings, Quantity::Temperature, reading.temperature) && reading.temperatureExtremes)
        blinkStarted |=
            addValue(Quantity::Temperature, reading.temperature, *reading.temperatureExtremes, reading, settings);
    if (countsAsReading(settings, Quantity::Humidity, reading.humidity) && reading.humidityExtremes)
        blinkStarted |= addValue(Quantity::Humidity, reading.humidity, *reading.humidityExtremes, reading, settings);
    return blinkStarted;
}

bool TagChart::addValue(Quantity quantity, double value, const Extremes &extremes, const TagChartReading &reading,
                        const MonitorSettings &settings)
{
    TagChartSide &page = side(quantity);
    const Limits limits = limitsOf(settings, quantity);
    bool blinkStarted = false;

    const bool lowCrossed = beyondLimit(LimitSide::Low, extremes.lowest, limits.low);
    const bool highCrossed = beyondLimit(LimitSide::High, extremes.highest, limits.high);
    if (lowCrossed) {
        const double whole = std::trunc(extremes.lowest);
        if (!(whole > page.chart.axisMin()))
            page.chart.setAxisMin(whole - 1);
        blinkStarted |= raiseAlarm(quantity, LimitSide::Low, extremes.lowest, reading.now);
    }
    if (highCrossed) {
        const double whole = std::trunc(extremes.highest);
        if (!(whole < page.chart.axisMax()))
            page.chart.setAxisMax(whole + 1);
        blinkStarted |= raiseAlarm(quantity, LimitSide::High, extremes.highest, reading.now);
    }
    if (m_listener) {
        m_listener->limitChecked({m_uid, reading.name, quantity, LimitSide::Low, value, limits.low, lowCrossed});
        m_listener->limitChecked({m_uid, reading.name, quantity, LimitSide::High, value, limits.high, highCrossed});
    }
    page.shownExtremes = extremes;

    const double x = reading.now.x();
    page.chart.limitLow().append(x, limits.low);
    page.chart.limitHigh().append(x, limits.high);
    page.values->setTitle(ExtremesTitle{reading.name, quantity, extremes});
    page.values->append(x, value);
    page.chart.setTitle(ReadingTitle{reading.name, reading.now, quantity, value, extremes});
    return blinkStarted;
}

bool TagChart::raiseAlarm(Quantity quantity, LimitSide limitSide, double extreme, const Moment &now)
{
    TagChartSide &page = side(quantity);
    TagLimitMark &mark = page.mark(limitSide);
    if (!mark.alarm || mark.confirmed) {
        mark.alarm = true;
        page.message = (limitSide == LimitSide::Low ? QStringLiteral("Min :") : QStringLiteral("Max :"))
                       + shortestNumber(extreme) + QLatin1Char(' ') + now.date + QLatin1Char(' ') + now.time;
    }
    if (m_blinkTimerOn || mark.confirmed)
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
            TagLimitMark &mark = page.mark(limitSide);
            if (!mark.alarm)
                continue;
            if (mark.confirmed) {
                mark.valueHidden = false;
                page.messageRed = false;
                continue;
            }
            if (m_activePage != pageOf(quantity) && !page.pageSwitched) {
                page.pageSwitched = true;
                m_activePage = pageOf(quantity);
            }
            mark.valueHidden = !mark.valueHidden;
            page.messageRed = mark.valueHidden;
            blinked = true;
        }
    }
    return blinked;
}

bool TagChart::confirm(Quantity quantity, LimitSide limitSide)
{
    TagLimitMark &mark = side(quantity).mark(limitSide);
    if (!mark.alarm)
        return false;
    mark.confirmed = true;
    mark.alarm = false;
    mark.valueHidden = false;
    if (m_listener)
        m_listener->alarmConfirmed(m_uid, m_name, quantity, limitSide);
    return true;
}

} // namespace plova
