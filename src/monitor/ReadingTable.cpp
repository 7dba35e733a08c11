#include "ReadingTable.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace plova {

TableReading TableReading::of(const Moment &now, double temperature, double humidity, bool hasHumidity)
{
    const qint64 second = std::clamp<qint64>(now.second(), 0, std::numeric_limits<std::uint32_t>::max());
    return TableReading{std::uint32_t(second), float(temperature),
                        hasHumidity ? float(humidity) : std::numeric_limits<float>::quiet_NaN()};
}

int ReadingTable::appendRolling(const QString &uid, const TableReading &reading, int maxRows)
{
    const std::size_t keep = std::size_t(std::max(maxRows, 1)) - 1;
    const int dropped = int(m_readings.size() > keep ? m_readings.size() - keep : 0);
    dropFirst(std::size_t(dropped));
    m_readings.push_back(reading);
    if (m_uids.empty() || m_uids.back().uid != uid)
        m_uids.push_back(UidRun{uid, 0});
    ++m_uids.back().rows;
    return dropped;
}

void ReadingTable::dropFirst(std::size_t count)
{
    count = std::min(count, m_readings.size());
    m_readings.erase(m_readings.begin(), m_readings.begin() + std::ptrdiff_t(count));
    while (count > 0) {
        UidRun &first = m_uids.front();
        const std::size_t taken = std::min(count, first.rows);
        first.rows -= taken;
        count -= taken;
        if (first.rows == 0)
            m_uids.erase(m_uids.begin());
    }
}

void ReadingTable::clear()
{
    m_readings = {};
    m_uids.clear();
}

ReadingRow ReadingTable::row(std::size_t index) const
{
    const TableReading &reading = m_readings[index];
    const Moment moment = Moment::of(QDateTime::fromSecsSinceEpoch(reading.second));
    ReadingRow row{QString(),
                   moment.date,
                   moment.time,
                   QString::asprintf("%3.2f", double(reading.temperature)),
                   std::isnan(reading.humidity) ? QString() : QString::asprintf("%3.2f%%", double(reading.humidity)),
                   moment.second()};
    for (std::size_t first = 0; const UidRun &run : m_uids) {
        if (index < first + run.rows) {
            row.uid = run.uid;
            break;
        }
        first += run.rows;
    }
    return row;
}

} // namespace plova
