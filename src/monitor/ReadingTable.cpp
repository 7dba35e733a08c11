#include "ReadingTable.h"

#include "ChartText.h"

#include <algorithm>

namespace plova {

ReadingRow ReadingRow::at(const Moment &now, const QString &uid, const QString &temperatureText,
                          const QString &humidityText)
{
    return ReadingRow{uid, now.date, now.time, temperatureText, humidityText, now.second()};
}

int ReadingTable::appendRolling(ReadingRow row, int maxRows)
{
    const std::size_t keep = std::size_t(std::max(maxRows, 1)) - 1;
    int dropped = 0;
    while (m_rows.size() > keep) {
        m_rows.pop_front();
        ++dropped;
    }
    m_rows.push_back(std::move(row));
    return dropped;
}

void ReadingTable::dropFirst(std::size_t count)
{
    count = std::min(count, m_rows.size());
    m_rows.erase(m_rows.begin(), m_rows.begin() + std::ptrdiff_t(count));
}

} // namespace plova
