/*
 * Draws the two live charts from accepted readings. For each report, countReading, update and
 * record run in that order over per-quantity state: a point count, the run's extremes and the axis
 * bounds, all of which startLoop resets. update widens the axes and raises alarms through
 * LimitAlarms. record trims the oldest second across all tags once the count exceeds the max
 * record count, then appends to the tag's track.
 */
#include "monitor/LiveCharts.h"

#include "monitor/ReadingRule.h"

#include <QtGlobal>
#include <cmath>

namespace plova {

LiveCharts::LiveCharts(const MonitorSettings &settings, LimitAlarms &alarms)
    : m_settings(settings),
      m_alarms(alarms)
{
    // Each axis spans the limits widened by 1 on both sides: a low of 2 and a high of 8 give an
    // axis from 1 to 9.
    for (Quantity quantity : kQuantities) {
        const Limits limits = limitsOf(m_settings, quantity);
        chart(quantity).setAxisRange(limits.low - 1, limits.high + 1);
    }
}

void LiveCharts::startLoop()
{
    for (Quantity quantity : kQuantities) {
        QuantityState &s = state(quantity);
        const Limits limits = limitsOf(m_settings, quantity);
        s.count = 0;
        s.chart.limitLow().clear();
        s.chart.limitHigh().clear();
        s.chart.setTitle(QString());
        s.chart.setAxisRange(limits.low - 1, limits.high + 1);
        s.run.reset();
        // The axis bounds start at the limits, so only a value beyond a limit moves the axis
        // during the loop.
        s.axisLow = limits.low;
        s.axisHigh = limits.high;
    }
}

void LiveCharts::countReading(double temperature, double humidity)
{
    if (countsAsReading(m_settings, Quantity::Temperature, temperature))
        ++m_temperature.count;
    if (countsAsReading(m_settings, Quantity::Humidity, humidity))
        ++m_humidity.count;
}

void LiveCharts::update(double temperature, double humidity, const QString &name, const Moment &now)
{
    if (countsAsReading(m_settings, Quantity::Temperature, temperature))
        updateQuantity(Quantity::Temperature, temperature, name, now);
    if (countsAsReading(m_settings, Quantity::Humidity, humidity))
        updateQuantity(Quantity::Humidity, humidity, name, now);
}

void LiveCharts::updateQuantity(Quantity quantity, double value, const QString &name, const Moment &now)
{
    QuantityState &s = state(quantity);
    const Limits limits = limitsOf(m_settings, quantity);
    s.run.include(value);
    // The minimum drops to the whole part of the value minus 1: 1.7 gives 0 and -3.4 gives -4. It
    // never moves back up before startLoop.
    if (s.axisLow > value) {
        s.axisLow = value;
        s.chart.setAxisMin(std::trunc(value) - 1);
    }
    if (s.axisHigh < value) {
        s.axisHigh = value;
        s.chart.setAxisMax(std::trunc(value) + 1);
    }

    const QString head = name + QLatin1Char(' ') + now.date + QLatin1Char(' ') + now.time + QStringLiteral("   [")
                         + chartNumber(quantity, value);
    // Each crossed side raises its alarm and puts the crossed limit and the value in the title; a
    // high crossing checked after a low one overwrites the title.
    const auto crossed = [&](LimitSide side, const QString &label) {
        m_alarms.raiseAlarm(quantity, side);
        s.chart.setTitle(head + QStringLiteral("]     ") + label + chartNumber(quantity, value));
    };
    if (beyondLimit(LimitSide::Low, value, limits.low))
        crossed(LimitSide::Low, QStringLiteral("Min:"));
    if (beyondLimit(LimitSide::High, value, limits.high))
        crossed(LimitSide::High, QStringLiteral("Max:"));
    // While either alarm of this quantity is set, including one raised earlier in the loop, the
    // crossed-limit title stays. Otherwise the title shows the run's lowest and highest.
    if (!m_alarms.isAlarmed(quantity, LimitSide::Low) && !m_alarms.isAlarmed(quantity, LimitSide::High))
        s.chart.setTitle(head + QStringLiteral("]     [") + chartNumber(quantity, s.run.lowest) + QStringLiteral("][")
                         + chartNumber(quantity, s.run.highest) + QLatin1Char(']'));
}

void LiveCharts::record(TagSlots &tags, const QString &uid, const QString &name, double temperature, double humidity,
                        const TableReading &row, const Moment &now)
{
    const double values[] = {temperature, humidity};
    // Trimming runs for every tag's tables before this tag's append, and it uses the count that
    // countReading has already raised for this report.
    for (Quantity quantity : kQuantities)
        if (needsTrim(quantity, values[int(quantity)]))
            trimOldest(quantity, tags, now);
    const int slot = tags.find(uid);
    // A uid that has no slot still triggers trimming, but it appends nothing.
    for (Quantity quantity : kQuantities)
        if (slot >= 0 && countsAsReading(m_settings, quantity, values[int(quantity)]))
            appendReading(quantity, tags.at(slot), values[int(quantity)], row, name, now);
}

bool LiveCharts::needsTrim(Quantity quantity, double value) const
{
    // countReading counts before this check. With a max of 100, the 101st counted reading is the
    // first to trim.
    return countsAsReading(m_settings, quantity, value) && state(quantity).count > m_settings.maxRecordCount;
}

void LiveCharts::trimOldest(Quantity quantity, TagSlots &tags, const Moment &now)
{
    // The search starts some 99999 days after now, so any stored second is earlier. Each table's
    // scan stops at its first row that is not earlier than the best so far.
    qint64 oldest = now.second() + 99999LL * 24 * 3600;
    for (TagSlot &tag : tags) {
        if (const TagTrack *track = tag.track(quantity)) {
            for (std::size_t row = 0; row < track->table.size(); ++row) {
                if (track->table.second(row) >= oldest)
                    break;
                oldest = track->table.second(row);
            }
        }
    }

    QuantityState &s = state(quantity);
    for (TagSlot &tag : tags) {
        TagTrack *track = tag.track(quantity);
        if (!track)
            continue;
        // This counts the leading rows at or before the oldest second by walking back from the
        // end. Seconds [10, 10, 12] with an oldest of 10 give 2.
        std::size_t dropped = track->table.size();
        while (dropped > 0 && track->table.second(dropped - 1) > oldest)
            --dropped;
        for (std::size_t i = 0; i < dropped; ++i) {
            // Each dropped row also takes one point from each limit line and one from the count.
            // This keeps the limit lines at one point per counted reading.
            track->series->removeFirst();
            s.chart.limitLow().removeFirst();
            s.chart.limitHigh().removeFirst();
            --s.count;
        }
        track->table.dropFirst(dropped);
    }
}

void LiveCharts::appendReading(Quantity quantity, TagSlot &tag, double value, const TableReading &row,
                               const QString &name, const Moment &now)
{
    TagTrack *track = tag.track(quantity);
    if (!track)
        return;
    QuantityState &s = state(quantity);
    const Limits limits = limitsOf(m_settings, quantity);
    const double x = now.x();

    // appendRolling reports how many rows rolled out of the table, and as many of the oldest
    // points leave the line, so the table and the line stay the same length.
    for (int rolled = track->table.appendRolling(tag.uid, row, m_settings.maxRecordCount); rolled > 0; --rolled)
        track->series->removeFirst();
    s.chart.limitLow().append(x, limits.low);
    s.chart.limitHigh().append(x, limits.high);
    Extremes &extremes = tag.extremes(quantity);
    extremes.include(value);
    track->series->setTitle(ExtremesTitle{name, quantity, extremes});
    track->series->append(x, value);
}

void LiveCharts::createTracks(TagSlot &tag)
{
    for (Quantity quantity : kQuantities) {
        std::unique_ptr<TagTrack> &holder = tag.trackHolder(quantity);
        // A tag that already has a track keeps it, so calling this twice adds no second line.
        if (holder)
            continue;
        holder = std::make_unique<TagTrack>();
        holder->series = &chart(quantity).addSeries(QStringLiteral("UID_") + tag.uid, tag.name);
    }
}

void LiveCharts::releaseTracks(TagSlots &tags)
{
    for (TagSlot &tag : tags) {
        // The tracks go first and the chart series after them in removeTagLines, so no track is
        // left pointing at a removed series.
        tag.temperature.reset();
        tag.humidity.reset();
        tag.temperatureExtremes.reset();
        tag.humidityExtremes.reset();
        tag.windowListed = false;
    }
    removeTagLines();
}

void LiveCharts::removeTagLines()
{
    for (Quantity quantity : kQuantities)
        chart(quantity).removeAllSeries();
}

} // namespace plova
