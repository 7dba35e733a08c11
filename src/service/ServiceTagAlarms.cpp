#include "service/ServiceTagAlarms.h"

#include "monitor/ChartText.h"

namespace plova {

ServiceTagAlarms::ServiceTagAlarms(const QString &name, const QString &uid, EventSink events)
    : m_chart(name, uid),
      m_events(std::move(events))
{
}

void ServiceTagAlarms::prepareForLoop(const MonitorSettings &settings, TagAlarmListener *listener)
{
    m_chart.prepareForLoop(settings, listener);
}

bool ServiceTagAlarms::addReading(const TagChartReading &reading, const MonitorSettings &settings)
{
    bool before[2][2];
    for (Quantity quantity : kQuantities)
        for (LimitSide side : kLimitSides)
            before[int(quantity)][int(side)] = m_chart.side(quantity).mark(side).alarm;

    const bool blinkStarted = m_chart.addReading(reading, settings);

    const std::optional<Extremes> extremes[] = {reading.temperatureExtremes, reading.humidityExtremes};
    for (Quantity quantity : kQuantities) {
        const Limits limits = limitsOf(settings, quantity);
        for (LimitSide side : kLimitSides) {
            if (before[int(quantity)][int(side)] || !m_chart.side(quantity).mark(side).alarm
                || !extremes[int(quantity)])
                continue;
            const Extremes &crossed = *extremes[int(quantity)];
            m_events(alarmLine(m_chart.name(), m_chart.uid(), quantity, side,
                               side == LimitSide::Low ? limits.low : limits.high,
                               side == LimitSide::Low ? crossed.lowest : crossed.highest));
        }
    }
    return blinkStarted;
}

QString ServiceTagAlarms::alarmLine(const QString &name, const QString &uid, Quantity quantity, LimitSide side,
                                    int limit, double extreme)
{
    return QStringLiteral("alarm: %1 %2 %3 %4 %5: %6")
        .arg(name, uid, quantity == Quantity::Temperature ? QStringLiteral("temperature") : QStringLiteral("humidity"),
             side == LimitSide::Low ? QStringLiteral("below") : QStringLiteral("above"))
        .arg(limit)
        .arg(shortestNumber(extreme));
}

} // namespace plova
