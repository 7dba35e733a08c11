#include "central/CentralRange.h"

#include "central/CentralSchema.h"
#include "central/CentralSession.h"
#include "central/PgConnection.h"

#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <limits>

namespace plova {

namespace {

constexpr qint64 kDayMs = 86400000;
// Read with the cursor: at least the first page the viewer's table asks for.
constexpr int kFirstRows = 256;

// Every cursor of the program's connections has a name of its own.
QString nextCursorName()
{
    static std::atomic<int> cursors{0};
    return QStringLiteral("plova_rows_%1").arg(++cursors);
}

} // namespace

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
    if (!m_cursor.name.isEmpty())
        m_session->closeLater(m_cursor.name);
}

std::unique_ptr<CentralRange> CentralRange::open(std::shared_ptr<CentralSession> session, PgConnection &server,
                                                 const RangeRequest &request, int chartColumns, QString *problem)
{
    if (request.startDate > request.endDate)
        return nullptr;
    std::unique_ptr<CentralRange> range(new CentralRange(std::move(session), request));
    // The extremes come with the chart's points: from every row, or from
    // the buckets, which hold every row between them.
    std::optional<std::vector<Day>> days = range->readDays(server, range->m_texts);
    const qint64 rows = days && !days->empty() ? days->back().firstRow + days->back().rows : 0;
    std::optional<RangeChart> chart;
    std::optional<std::vector<RangeRow>> firstRows;
    if (rows > 0) {
        range->m_days = std::move(*days);
        chart = range->readChart(server, range->m_texts, rows, range->m_spanMs, chartColumns, &range->m_extremes);
        if (chart)
            firstRows = range->timeOrderedRows(server, 0, kFirstRows);
    }
    if (!days || (rows > 0 && !firstRows)) {
        if (problem)
            *problem = QStringLiteral("Could not read the central database: ") + server.lastError();
        return nullptr;
    }
    range->m_rowCount = rows;
    if (chart)
        range->m_chart = std::move(*chart);
    if (firstRows)
        range->m_firstRows = std::move(*firstRows);
    return range;
}

std::optional<std::vector<CentralRange::Day>> CentralRange::readDays(PgConnection &server, const RangeTexts &texts)
{
    const CentralRangeQuery query(m_station, texts);
    const auto found = server.query(CentralRangeQuery::daysStatement(), query.params());
    if (!found)
        return std::nullopt;
    std::vector<Day> days;
    qint64 before = 0;
    for (const QStringList &row : *found) {
        days.push_back({row[0], before, row[1].toLongLong()});
        before += days.back().rows;
    }
    return days;
}

std::optional<qint64> CentralRange::countRows(PgConnection &server, const RangeTexts &texts)
{
    const std::optional<std::vector<Day>> days = readDays(server, texts);
    if (!days)
        return std::nullopt;
    return days->empty() ? 0 : days->back().firstRow + days->back().rows;
}

std::optional<std::vector<RangeRow>> CentralRange::timeOrderedRows(PgConnection &server, qint64 first, int count) const
{
    const QStringList params = CentralRangeQuery(m_station, m_texts).params();
    auto day = std::upper_bound(m_days.begin(), m_days.end(), first,
                                [](qint64 row, const Day &d) { return row < d.firstRow; });
    if (day != m_days.begin())
        --day;
    std::vector<RangeRow> rows;
    for (; day != m_days.end() && qint64(rows.size()) < count; ++day) {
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

std::optional<RangeChart> CentralRange::readChart(PgConnection &server, const RangeTexts &texts, qint64 rows,
                                                  qint64 spanMs, int chartColumns, RangeExtremes *extremes)
{
    const CentralRangeQuery query(m_station, texts);
    const ChartDetail detail = chartDetailFor(rows, spanMs, chartColumns);
    RangeChart chart;
    chart.detail = detail;
    if (detail == ChartDetail::Rows) {
        const auto found =
            server.queryBytes(CentralRangeQuery::rowsStatement(CentralRangeQuery::timeOrder()), query.params());
        if (!found)
            return std::nullopt;
        LogRange range;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (const QByteArrayList &row : *found)
            range.append(row[0], row[1], row[2], row[3], now);
        chart = chartOf(range);
        chart.detail = detail;
        if (extremes)
            *extremes = range.extremes();
        return chart;
    }
    // One bucket per day, hour or minute of IOTime, as the data log's
    // summaries keep them: its first, lowest, highest and last reading.
    const SummaryLevel level = summaryLevelOf(detail);
    const auto buckets = server.queryBytes(CentralRangeQuery::bucketsStatement(level), query.params());
    if (!buckets)
        return std::nullopt;
    for (const QByteArrayList &row : *buckets) {
        const QByteArrayList first = row[2].split(' '), last = row[3].split(' ');
        const QuantitySummary temperature{row[4].toDouble(), row[5].toDouble(),
                                          first.value(first.size() - 2).toDouble(),
                                          last.value(last.size() - 2).toDouble()};
        const QuantitySummary humidity{row[6].toDouble(), row[7].toDouble(), first.last().toDouble(),
                                       last.last().toDouble()};
        if (extremes) {
            extremes->add(temperature.minimum, humidity.minimum);
            extremes->add(temperature.maximum, humidity.maximum);
        }
        chart.addBucket(m_clock, row[0], row[1], level, temperature, humidity);
    }
    chart.sortByTime();
    return chart;
}

RangeChart CentralRange::chartBetween(double fromMs, double toMs, int chartColumns)
{
    const std::optional<RangeTexts> span = spanTexts(m_texts, fromMs, toMs);
    std::optional<RangeChart> chart;
    if (span)
        m_session->run([&](PgConnection &server) {
            if (const std::optional<qint64> rows = countRows(server, *span))
                chart = readChart(server, *span, *rows, qint64(toMs - fromMs), chartColumns);
        });
    return chart.value_or(RangeChart());
}

std::optional<CentralRange::Cursor> CentralRange::declareCursor(PgConnection &server, const QString &order)
{
    // A cursor held past its transaction: the server keeps the ordered
    // rows, and no transaction stays open while the window shows them.
    Cursor cursor{nextCursorName(), {}};
    const CentralRangeQuery query(m_station, m_texts);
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
    if (count <= 0 || first < 0 || first >= m_rowCount)
        return {};
    const bool timeOrder = m_cursor.name.isEmpty();
    const std::vector<RangeRow> &kept = timeOrder ? m_firstRows : m_cursor.firstRows;
    const qint64 last = std::min(first + count, m_rowCount);
    if (last <= qint64(kept.size()))
        return {kept.begin() + first, kept.begin() + last};
    std::optional<std::vector<RangeRow>> fetched;
    m_session->run([&](PgConnection &server) {
        fetched = timeOrder ? timeOrderedRows(server, first, count) : fetchRows(server, m_cursor.name, first, count);
    });
    return fetched.value_or(std::vector<RangeRow>());
}

bool CentralRange::sortBy(int column, bool descending, const Progress &)
{
    const QString order = CentralRangeQuery::columnOrder(column, descending);
    std::optional<Cursor> cursor;
    if (!order.isEmpty())
        m_session->run([&](PgConnection &server) { cursor = declareCursor(server, order); });
    if (!cursor)
        return false;
    if (!m_cursor.name.isEmpty())
        m_session->closeLater(m_cursor.name);
    m_cursor = std::move(*cursor);
    return true;
}

} // namespace plova
