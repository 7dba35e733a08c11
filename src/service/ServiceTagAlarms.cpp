/*
 * Turns the alarm judge's verdict on each reading into event lines instead of chart-window
 * updates, one line for every limit side whose alarm that reading sets.
 */
#include "service/ServiceTagAlarms.h"

#include "monitor/ChartText.h"

namespace plova {

ServiceTagAlarms::ServiceTagAlarms(const QString &name, const QString &uid, EventSink events)
    : m_judge(name, uid),
      m_events(std::move(events))
{
}

void ServiceTagAlarms::prepareForLoop(const MonitorSettings & /*settings*/, TagAlarmListener *listener)
{
    // The settings are not used here; only the listener is passed to the judge.
    m_judge.startLoop(listener);
}

bool ServiceTagAlarms::addReading(const TagChartReading &reading, const MonitorSettings &settings)
{
    const ReadingVerdict verdict = m_judge.judge(reading, settings);
    // Quantities without a verdict in this reading are skipped.
    for (Quantity quantity : kQuantities) {
        const std::optional<QuantityVerdict> &judged = verdict[std::size_t(quantity)];
        if (!judged)
            continue;
        for (LimitSide side : kLimitSides)
            if (judged->of(side).alarmSet)
                m_events(alarmLine(m_judge.name(), m_judge.uid(), quantity, side, *judged->limits.of(side),
                                   judged->extreme(side)));
    }
    return false;
}

QString ServiceTagAlarms::alarmLine(const QString &name, const QString &uid, Quantity quantity, LimitSide side,
                                    double limit, double extreme)
{
    return QStringLiteral("alarm: %1 %2 %3 %4 %5: %6")
        .arg(name, uid, quantity == Quantity::Temperature ? QStringLiteral("temperature") : QStringLiteral("humidity"),
             side == LimitSide::Low ? QStringLiteral("below") : QStringLiteral("above"))
        .arg(limitText(limit), shortestNumber(extreme));
}

} // namespace plova
