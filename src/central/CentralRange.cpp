/*
 * Serves one range of the central readings to the viewer. `open` builds the chart, the extremes
 * and a table of row counts per day. It builds them from per-bucket summaries, or from every row
 * when the rows are few enough to chart one by one. It then keeps the first kFirstRows rows in
 * time order. Later time-ordered pages are read day by day, using offsets from the day table.
 * After `sortBy`, a scrollable cursor held past its transaction serves rows in the chosen order.
 * Calls after `open` go through the shared session, and cursors are closed through its
 * `closeLater`.
 */
#include "central/CentralRange.h"

#include "central/CentralSchema.h"
#include "central/CentralSession.h"
#include "central/PgConnection.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <tuple>
#include <utility>

namespace plova {

namespace {

// Milliseconds in a day.
constexpr qint64 kDayMs = 86400000;
// Read with the cursor: at least the first page the viewer's table asks for.
constexpr int kFirstRows = 256;

// Every cursor of the program's connections has a name of its own.
QString nextCursorName()
{
    // Atomic because ranges on any thread draw from it; names run plova_rows_1, plova_rows_2, and
    // so on.
    static std::atomic<int> cursors{0};
    return QStringLiteral("plova_rows_%1").arg(++cursors);
}

} // namespace

// The span counts both end days: a start equal to the end gives 86400000, and the 1st to the 3rd
// gives three days.
CentralRange::CentralRange(std::shared_ptr<CentralSession> session, const RangeRequest &request)
    : m_session(std::move(session)),
      m_station(request.station),
      m_texts(rangeTexts(request)),
      m_spanMs((request.startDate.daysTo(request.endDate) + 1) * kDayMs)
{
}

// Closed with the session's next call: a statement here would wait on the
// server wherever the range happens to be dropped.
CentralRange::~CentralRange()
{
    // Only a sorted range has a cursor.
    if (!m_cursor.name.isEmpty())
        m_session->closeLater(m_cursor.name);
}

std::unique_ptr<CentralRange> CentralRange::open(std::shared_ptr<CentralSession> session, PgConnection &server,
                                                 const RangeRequest &request, int chartColumns, QString *problem)
{
    // An empty span gives no range and leaves `problem` untouched.
    if (request.startDate > request.endDate)
        return nullptr;
    std::unique_ptr<CentralRange> range(new CentralRange(std::move(session), request));
    // The day table must be in place before the first rows, which are located by its offsets.
    std::optional<Reading> reading = range->read(server, range->m_texts, range->m_spanMs, chartColumns);
    std::optional<std::vector<RangeRow>> firstRows;
    if (reading) {
        range->m_days = std::move(reading->days);
        firstRows = range->timeOrderedRows(server, 0, kFirstRows);
    }
    // A failure in either step is reported with the server's last error.
    if (!firstRows) {
        if (problem)
            *problem = QStringLiteral("Could not read the central database: ") + server.lastError();
        return nullptr;
    }
    // The row count is the last day's first row plus its rows: days (0, 100) and (100, 50) give
    // 150.
    range->m_rowCount = range->m_days.empty() ? 0 : range->m_days.back().firstRow + range->m_days.back().rows;
    range->m_chart = std::move(reading->chart);
    range->m_extremes = reading->extremes;
    range->m_firstRows = std::move(*firstRows);
    return range;
}

// The map is ordered bytewise by date text, and each day starts after the rows of the days before
// it. For example, {A: 3, B: 5} gives (A, 0, 3) and (B, 3, 5).
std::vector<CentralRange::Day> CentralRange::daysOf(const std::map<QByteArray, qint64> &counts)
{
    std::vector<Day> days;
    qint64 before = 0;
    for (const auto &[date, rows] : counts) {
        days.push_back({QString::fromUtf8(date), before, rows});
        before += rows;
    }
    return days;
}

std::optional<CentralRange::Reading> CentralRange::read(PgConnection &server, const RangeTexts &texts, qint64 spanMs,
                                                        int chartColumns) const
{
    const CentralRangeQuery query(m_station, texts);
    // The buckets the span asks for, however many rows there are; a chart
    // with room for every row is made of them instead.
    const ChartDetail detail = chartDetailFor(std::numeric_limits<qint64>::max(), spanMs, chartColumns);
    // Even unlimited rows would be charted one by one here, so no buckets are needed.
    if (detail == ChartDetail::Rows)
        return readEveryRow(server, query);
    const SummaryLevel level = summaryLevelOf(detail);
    // Columns: 0 is the IODate, 1 the slot, 2 and 3 the first and last keys, 4 and 5 the
    // temperature summaries, 6 and 7 the humidity summaries, and 8 the count.
    const std::optional<PgRows> buckets = server.select(CentralRangeQuery::bucketsStatement(level), query.params());
    if (!buckets)
        return std::nullopt;
    qint64 rows = 0;
    // Each bucket's IODate and slot, then its place in the result.
    std::vector<std::tuple<QByteArrayView, QByteArrayView, int>> order;
    order.reserve(size_t(buckets->size()));
    for (int bucket = 0; bucket < buckets->size(); ++bucket) {
        rows += buckets->value(bucket, 8).toLongLong();
        order.emplace_back(buckets->value(bucket, 0), buckets->value(bucket, 1), bucket);
    }
    // Checked again with the real count: few enough rows are charted one by one instead.
    if (chartDetailFor(rows, spanMs, chartColumns) == ChartDetail::Rows)
        return readEveryRow(server, query);
    // Day by day, as the server's "C" order compares them: the clock works
    // out each day's midnight once.
    std::sort(order.begin(), order.end());
    Reading reading;
    reading.chart.detail = detail;
    LocalClock clock;
    const auto number = [&](int bucket, int column) { return LogRange::readingValue(buckets->value(bucket, column)); };
    // The first and last reading of a bucket close its first and last key.
    const auto readingsOf = [](QByteArrayView key) {
        // The key's last two space-separated fields are taken. "x 21.5 40" gives 21.5 and 40; with
        // one space, "21.5 40" gives 21.5 and 40 as well. With no space, the first value comes
        // from an empty slice and the second from the whole key.
        const qsizetype last = key.lastIndexOf(' ');
        const qsizetype before = last > 0 ? key.first(last).lastIndexOf(' ') : -1;
        return std::pair(LogRange::readingValue(key.sliced(before + 1, std::max<qsizetype>(last - before - 1, 0))),
                         LogRange::readingValue(key.sliced(last + 1)));
    };
    QByteArrayView day;
    qint64 before = 0;
    for (const auto &[date, slot, bucket] : order) {
        // A new day starts where the date changes; its first row is the count of rows in all
        // earlier buckets.
        if (reading.days.empty() || date != day) {
            day = date;
            reading.days.push_back({QString::fromUtf8(date), before, 0});
        }
        const qint64 readings = buckets->value(bucket, 8).toLongLong();
        reading.days.back().rows += readings;
        before += readings;
        const auto [firstTemperature, firstHumidity] = readingsOf(buckets->value(bucket, 2));
        const auto [lastTemperature, lastHumidity] = readingsOf(buckets->value(bucket, 3));
        const QuantitySummary temperature{number(bucket, 4), number(bucket, 5), firstTemperature, lastTemperature};
        const QuantitySummary humidity{number(bucket, 6), number(bucket, 7), firstHumidity, lastHumidity};
        // Both each bucket's minima and its maxima widen the range's extremes.
        reading.extremes.add(temperature.minimum, humidity.minimum);
        reading.extremes.add(temperature.maximum, humidity.maximum);
        reading.chart.addBucket(clock, date, slot, level, temperature, humidity);
    }
    reading.chart.sortByTime();
    return reading;
}

std::optional<CentralRange::Reading> CentralRange::readEveryRow(PgConnection &server, const CentralRangeQuery &query)
{
    // In no order: the chart sorts its points, and the days are counted here.
    const std::optional<PgRows> found = server.select(CentralRangeQuery::rowsStatement(QString()), query.params());
    if (!found)
        return std::nullopt;
    // Charted as the viewer charts a range's rows, without keeping their texts.
    Reading reading;
    LocalClock clock;
    std::map<QByteArray, qint64> counts;
    // This caches the day of the previous row, so a run of rows with the same date skips the
    // lookup. Because the rows come unordered, a date can recur, and try_emplace then finds its
    // existing entry.
    auto day = counts.end();
    for (std::vector<double> *points : {&reading.chart.when, &reading.chart.temperatures, &reading.chart.humidities})
        points->reserve(size_t(found->size()));
    for (int row = 0; row < found->size(); ++row) {
        const QByteArrayView date = found->value(row, 0);
        const double temperature = LogRange::readingValue(found->value(row, 2));
        const double humidity = LogRange::readingValue(found->value(row, 3));
        reading.extremes.add(temperature, humidity);
        const QDate stored = LogRange::storedDate(date);
        const int seconds = LogRange::secondsOfDay(found->value(row, 1));
        // A row whose date or time cannot be read still counts toward its day and the extremes,
        // but gets no chart point.
        if (stored.isValid() && seconds >= 0)
            reading.chart.add(double(clock.msecsAt(stored, seconds)), temperature, humidity);
        if (day == counts.end() || day->first != date)
            day = counts.try_emplace(date.toByteArray(), 0).first;
        ++day->second;
    }
    reading.chart.sortByTime();
    reading.days = daysOf(counts);
    return reading;
}

std::optional<std::vector<RangeRow>> CentralRange::timeOrderedRows(PgConnection &server, qint64 first, int count) const
{
    const QStringList params = CentralRangeQuery(m_station, m_texts).params();
    // This finds the last day starting at or before `first`. With days (0, 100) and (100, 50), row
    // 120 lands in the second day at offset 20.
    auto day = std::upper_bound(m_days.begin(), m_days.end(), first,
                                [](qint64 row, const Day &d) { return row < d.firstRow; });
    if (day != m_days.begin())
        --day;
    std::vector<RangeRow> rows;
    for (; day != m_days.end() && qint64(rows.size()) < count; ++day) {
        // Later days start at their first row. With first = 90 and count = 20, the first day gives
        // 10 rows from offset 90, and the next day is read from 0 for the remaining 10.
        const qint64 from = std::max<qint64>(first + qint64(rows.size()) - day->firstRow, 0);
        if (from >= day->rows)
            continue;
        const auto fetched =
            server.queryBytes(CentralRangeQuery::dayRowsStatement(),
                              params
                                  + QStringList{day->date, CentralSchema::partitionDay(day->date).toString(Qt::ISODate),
                                                QString::number(from), QString::number(count - qint64(rows.size()))});
        if (!fetched)
            return std::nullopt;
        appendRows(rows, *fetched);
    }
    return rows;
}

RangeChart CentralRange::chartBetween(double fromMs, double toMs, int chartColumns)
{
    // A window with no texts, or a failed read, gives an empty chart.
    const std::optional<RangeTexts> span = spanTexts(m_texts, fromMs, toMs);
    std::optional<Reading> reading;
    if (span)
        m_session->run(
            [&](PgConnection &server) { reading = read(server, *span, qint64(toMs - fromMs), chartColumns); });
    return reading ? std::move(reading->chart) : RangeChart();
}

std::optional<CentralRange::Cursor> CentralRange::declareCursor(PgConnection &server, const QString &order)
{
    // A cursor held past its transaction: the server keeps the ordered
    // rows, and no transaction stays open while the window shows them.
    Cursor cursor{nextCursorName(), {}};
    const CentralRangeQuery query(m_station, m_texts);
    // Any failed step rolls back, so the connection is not left inside a transaction.
    if (!server.exec(QStringLiteral("BEGIN"))
        || !server.exec(QStringLiteral("DECLARE %1 SCROLL CURSOR WITH HOLD FOR ").arg(cursor.name)
                            + CentralRangeQuery::rowsStatement(order),
                        query.params())
        || !server.exec(QStringLiteral("COMMIT"))) {
        server.rollback();
        return std::nullopt;
    }
    // The first page comes along: the table draws it while the window
    // still waits for the server's next answer.
    std::optional<std::vector<RangeRow>> first = fetchRows(server, cursor.name, 0, kFirstRows);
    if (!first) {
        // The cursor is dropped when its first page cannot be read, so it does not outlive the
        // failed sort.
        server.exec(QStringLiteral("CLOSE %1").arg(cursor.name));
        return std::nullopt;
    }
    cursor.firstRows = std::move(*first);
    return cursor;
}

std::optional<std::vector<RangeRow>> CentralRange::fetchRows(PgConnection &server, const QString &cursor, qint64 first,
                                                             int count)
{
    // MOVE ABSOLUTE n stands on the n-th row (from 1), so that FETCH reads
    // from row n on, counted from 0.
    if (!server.exec(QStringLiteral("MOVE ABSOLUTE %1 IN %2").arg(first).arg(cursor)))
        return std::nullopt;
    // For example, first = 5 stands on the fifth row, so the FETCH starts at the sixth (index 5).
    const auto fetched = server.queryBytes(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(count).arg(cursor));
    if (!fetched)
        return std::nullopt;
    std::vector<RangeRow> rows;
    appendRows(rows, *fetched);
    return rows;
}

void CentralRange::appendRows(std::vector<RangeRow> &rows, const QList<QByteArrayList> &fetched)
{
    rows.reserve(rows.size() + size_t(fetched.size()));
    for (const QByteArrayList &row : fetched)
        rows.push_back({LogRange::storedDate(row[0]), row[1], row[2], row[3], row[0]});
}

std::vector<RangeRow> CentralRange::rows(qint64 first, int count)
{
    // A request that does not start within the range gives nothing.
    if (count <= 0 || first < 0 || first >= m_rowCount)
        return {};
    const bool timeOrder = m_cursor.name.isEmpty();
    const std::vector<RangeRow> &kept = timeOrder ? m_firstRows : m_cursor.firstRows;
    const qint64 last = std::min(first + count, m_rowCount);
    // This is served from the kept page when it lies wholly inside it. With 256 rows kept, rows
    // 200–249 come from memory, while rows 250–299 are all fetched.
    if (last <= qint64(kept.size()))
        return {kept.begin() + first, kept.begin() + last};
    std::optional<std::vector<RangeRow>> fetched;
    m_session->run([&](PgConnection &server) {
        fetched = timeOrder ? timeOrderedRows(server, first, count) : fetchRows(server, m_cursor.name, first, count);
    });
    // A refused or failed fetch gives an empty page.
    return fetched.value_or(std::vector<RangeRow>());
}

bool CentralRange::sortBy(int column, bool descending, const Progress &)
{
    const QString order = CentralRangeQuery::columnOrder(column, descending);
    std::optional<Cursor> cursor;
    // A column with no order gives no cursor, so false is returned and the current order stays.
    if (!order.isEmpty())
        m_session->run([&](PgConnection &server) { cursor = declareCursor(server, order); });
    if (!cursor)
        return false;
    // The old cursor is closed only once the new one exists, so a failed sort keeps the previous
    // order usable.
    if (!m_cursor.name.isEmpty())
        m_session->closeLater(m_cursor.name);
    m_cursor = std::move(*cursor);
    return true;
}

} // namespace plova
