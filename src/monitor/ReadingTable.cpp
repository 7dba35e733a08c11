/*
 * Keeps a rolling table of readings in 8-byte rows. appendRolling drops the oldest rows to keep
 * under the cap and stores each value as the hundredths its "%3.2f" text shows. A value that
 * hundredths cannot hold goes to a side list, keyed by the row's running sequence number. row()
 * rebuilds the column texts on demand and finds the UID by walking the runs of consecutive rows.
 * dropFirst keeps the ring, the sequence base, the side list and the UID runs in step, so every
 * removal from the front goes through it.
 */
#include "monitor/ReadingTable.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace plova {

namespace {

// Both markers sit at the bottom of the int16 range, and stored() only returns hundredths above
// kAside, so a real value never reads as either marker.
constexpr std::int16_t kNoHumidity = std::numeric_limits<std::int16_t>::min();
constexpr std::int16_t kAside = kNoHumidity + 1;

// The text a value is shown with.
QString valueText(float value) { return QString::asprintf("%3.2f", double(value)); }

// The sign is printed apart from the magnitude so small negatives keep it: -5 gives size 5, then
// "0" and "05", so the text is "-0.05".
QString hundredthsText(int hundredths)
{
    const int size = std::abs(hundredths);
    return QString::asprintf("%s%d.%02d", hundredths < 0 ? "-" : "", size / 100, size % 100);
}

// The value as the hundredths its text shows, read from that very text (the
// formatting's own rounding of halves decides), or kAside when hundredths
// cannot give it back.
std::int16_t stored(float value)
{
    // The value is read back from its own text, so the table shows exactly what printing the float
    // would. For example, 25.5 prints "25.50", which reads back as 2550. "nan" fails toInt, and
    // 400.0 gives 40000, past the int16 maximum; both go aside.
    const QString text = valueText(value);
    bool ok = false;
    const int hundredths = QString(text).remove(QLatin1Char('.')).toInt(&ok);
    // "-0.00" reads back as 0, which hundredthsText would print without its minus, so it is kept
    // aside to keep its text.
    const bool negativeZero = hundredths == 0 && text.startsWith(QLatin1Char('-'));
    return ok && !negativeZero && hundredths > kAside && hundredths <= std::numeric_limits<std::int16_t>::max()
               ? std::int16_t(hundredths)
               : kAside;
}

} // namespace

TableReading TableReading::of(const Moment &now, double temperature, double humidity, bool hasHumidity)
{
    // A clock before 1970 gives 0, and one past the 32-bit end gives the uint32 maximum.
    const qint64 second = std::clamp<qint64>(now.second(), 0, std::numeric_limits<std::uint32_t>::max());
    return TableReading{std::uint32_t(second), float(temperature),
                        hasHumidity ? float(humidity) : std::numeric_limits<float>::quiet_NaN()};
}

int ReadingTable::appendRolling(const QString &uid, const TableReading &reading, int maxRows)
{
    // Leaves room for maxRows - 1 old rows plus the new one; a maxRows of zero or less acts as 1.
    // Example: maxRows 3 and 5 rows give keep 2, so 3 rows are dropped.
    const std::size_t keep = std::size_t(std::max(maxRows, 1)) - 1;
    const int dropped = int(m_readings.size() > keep ? m_readings.size() - keep : 0);
    dropFirst(std::size_t(dropped));
    const StoredReading row{reading.second, stored(reading.temperature),
                            std::isnan(reading.humidity) ? kNoHumidity : stored(reading.humidity)};
    // The aside entry records the row's absolute sequence, the base plus the index it is about to
    // take, so later drops from the front do not shift it.
    if (row.temperature == kAside || row.humidity == kAside)
        m_aside.push_back(AsideReading{m_firstSequence + m_readings.size(), reading.temperature, reading.humidity});
    m_readings.pushBack(row);
    // A reading with the same UID as the last row lengthens that run; any other UID starts a new
    // one.
    if (m_uids.empty() || m_uids.back().uid != uid)
        m_uids.push_back(UidRun{uid, 0});
    ++m_uids.back().rows;
    return dropped;
}

void ReadingTable::dropFirst(std::size_t count)
{
    // After the base moves, row index i has sequence m_firstSequence + i. Aside entries below the
    // new base belonged to dropped rows, and they form a prefix because appends add rising
    // sequences.
    count = std::min(count, m_readings.size());
    m_readings.popFront(count);
    m_firstSequence += count;
    m_aside.erase(m_aside.begin(), std::find_if(m_aside.begin(), m_aside.end(), [this](const AsideReading &aside) {
                      return aside.sequence >= m_firstSequence;
                  }));
    // The runs' rows always sum to size(), and count was clamped to it, so the front run never
    // runs out while count is above zero.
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
    m_readings.clear();
    // The sequence base restarts with the emptied table, so aside sequences start again from zero.
    m_firstSequence = 0;
    m_aside.clear();
    m_uids.clear();
}

// Called only for a row whose value is kAside, so the search lands on that row's own entry.
const ReadingTable::AsideReading &ReadingTable::aside(std::size_t index) const
{
    return *std::lower_bound(
        m_aside.begin(), m_aside.end(), m_firstSequence + index,
        [](const AsideReading &aside, std::uint64_t sequence) { return aside.sequence < sequence; });
}

ReadingRow ReadingTable::row(std::size_t index) const
{
    const StoredReading &reading = m_readings[index];
    const Moment moment = Moment::of(QDateTime::fromSecsSinceEpoch(reading.second));
    // The pointer to member picks the temperature or humidity float of the aside entry, which is
    // printed again in the same "%3.2f" format.
    const auto text = [&](std::int16_t value, float AsideReading::*asideValue) {
        return value == kAside ? valueText(aside(index).*asideValue) : hundredthsText(value);
    };
    ReadingRow row{QString(),
                   moment.date,
                   moment.time,
                   text(reading.temperature, &AsideReading::temperature),
                   reading.humidity == kNoHumidity ? QString()
                                                   : text(reading.humidity, &AsideReading::humidity) + QLatin1Char('%'),
                   moment.second()};
    // Sums the run lengths until index falls inside one. With runs {A,3},{B,2}, index 3 fails 3 <
    // 3, moves first to 3, then passes 3 < 5 and gets B.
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
