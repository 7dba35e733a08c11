/*
 * Reads one tag's rows over a date and time range from a data log opened read-only, for the table
 * and its chart. open reads inside one transaction, either from the summary table when it is
 * usable or row by row. Either way it fills the row count, the extremes, the chart and a list of
 * segments, each a whole day or a minute bucket with its row count. Running starts of those
 * segments let rows() turn a row number into a seek key plus a short offset through locate. sortBy
 * writes the range's DataNo values in the chosen order to a temp table, and rows() then pages
 * through that table instead. chartBetween redraws the chart of a sub-span from the same sources.
 */
#include "datalog/RangeView.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace plova {

namespace {

constexpr qint64 kDayMs = 86400000;
// Sort progress is reported every this many steps of SQLite's machine.
constexpr int kProgressSteps = 100000;

int compareBytes(QByteArrayView a, QByteArrayView b)
{
    // Bytes are compared over the common length, and the shorter text sorts first when one is a
    // prefix of the other.
    const int common = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
    return common ? common : (a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0);
}

enum class Fit { Out, In, Part };

// How a minute bucket of the first or last day meets the range, compared as
// the range statement compares IOTime: all its rows, none, or some. A full
// five-character slot holds every time it starts; a shorter one only itself.
Fit fitFrom(QByteArrayView slot, QByteArrayView startTime)
{
    // With slot "08:15" and start "08:15:30", the slot is a prefix, so only some of its rows may
    // lie after the start (Part); "08:16" compares greater (In), and "08:14" compares less (Out).
    if (slot.size() == slotLength(SummaryLevel::Minute) && startTime.startsWith(slot))
        return Fit::Part;
    return compareBytes(slot, startTime) >= 0 ? Fit::In : Fit::Out;
}

Fit fitTo(QByteArrayView slot, QByteArrayView endTime)
{
    if (slot.size() == slotLength(SummaryLevel::Minute) && endTime.startsWith(slot))
        return Fit::Part;
    return compareBytes(slot, endTime) <= 0 ? Fit::In : Fit::Out;
}

Fit both(Fit a, Fit b)
{
    // A slot outside either end is out; otherwise one partial end makes the whole slot partial.
    if (a == Fit::Out || b == Fit::Out)
        return Fit::Out;
    return a == Fit::Part || b == Fit::Part ? Fit::Part : Fit::In;
}

// The first text after every text that starts with `prefix`; empty when
// there is none.
QByteArray afterPrefix(QByteArray prefix)
{
    // "08:15" becomes "08:16". Trailing 0xFF bytes cannot be raised, so they are dropped and the
    // byte before them is raised; a prefix made only of 0xFF bytes gives an empty result.
    while (!prefix.isEmpty() && quint8(prefix.back()) == 0xFF)
        prefix.chop(1);
    if (!prefix.isEmpty())
        prefix.back() = char(quint8(prefix.back()) + 1);
    return prefix;
}

// SQL functions that give the keys the table sorts by, computed exactly as
// the rows are shown.
void readingFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const int size = sqlite3_value_bytes(values[0]);
    // A NULL value reads as an empty text.
    sqlite3_result_double(context, LogRange::readingValue(text ? QByteArrayView(text, size) : QByteArrayView()));
}

void dayFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    // Dates that do not parse give NULL, which SQLite sorts before every number.
    const QDate date = LogRange::storedDate(text ? QByteArrayView(text, sqlite3_value_bytes(values[0])) : "");
    if (date.isValid())
        sqlite3_result_int64(context, date.toJulianDay());
    else
        sqlite3_result_null(context);
}

int progressCallback(void *progress)
{
    const auto *callback = static_cast<const RangeView::Progress *>(progress);
    // A nonzero return makes SQLite interrupt the statement; with no callback set, the statement
    // is never interrupted.
    return *callback && !(*callback)() ? 1 : 0;
}

const QByteArray &rowsStatement()
{
    // The DataNo cap keeps rows added after the summaries out, so that row counts agree with the
    // buckets.
    static const QByteArray statement = (QStringLiteral("SELECT IODate, IOTime, No1, No2 FROM RFIDIOData WHERE ")
                                         + rangeCondition() + QStringLiteral(" AND DataNo <= :upTo"))
                                            .toUtf8();
    return statement;
}

// The rows of the range within one minute of one day. The minute's rows are
// taken first, so that the index is searched for that minute alone.
const QByteArray &minuteRowsStatement()
{
    // The IOTime bounds give the index a range to seek, and the substr test keeps that minute
    // exactly.
    static const QByteArray statement =
        (QStringLiteral("WITH Minute AS MATERIALIZED (SELECT RFIDUid, IODate, IOTime, No1, No2, DataNo FROM RFIDIOData"
                        " WHERE RFIDUid = :uid AND IODate = :keyDate AND IOTime >= :keyTime"
                        " AND IOTime < :keyTimeAfter AND substr(IOTime, 1, 5) = :keyTime)"
                        " SELECT IODate, IOTime, No1, No2 FROM Minute WHERE ")
         + rangeCondition() + QStringLiteral(" AND DataNo <= :upTo ORDER BY IODate, IOTime, DataNo"))
            .toUtf8();
    return statement;
}

} // namespace

RangeView::RangeView(const QString &dataLogPath, const RangeRequest &request)
    : m_db(dataLogPath, SqliteDb::Mode::ReadOnly),
      m_texts(rangeTexts(request))
{
}

RangeView::~RangeView() = default;

std::unique_ptr<RangeView> RangeView::open(const QString &dataLogPath, const RangeRequest &request, int chartColumns)
{
    // A reversed range or a missing file gives no view.
    if (request.startDate > request.endDate || !QFileInfo(dataLogPath).isFile())
        return nullptr;
    std::unique_ptr<RangeView> view(new RangeView(dataLogPath, request));
    sqlite3 *db = view->m_db.handle();
    if (!db)
        return nullptr;
    // The functions are registered before any statement can use them; sortBy's keys call them.
    sqlite3_create_function_v2(db, "plovaReading", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, readingFunction,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "plovaDay", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, dayFunction, nullptr,
                               nullptr, nullptr);
    // One snapshot for the summaries and the rows read beside them.
    if (!view->m_db.exec("BEGIN"))
        return nullptr;
    // Both readers run inside the BEGIN above, so the buckets and the rows read beside them come
    // from one snapshot.
    const bool read = view->summariesUsable() ? view->readSummarized(chartColumns) : view->readRowByRow();
    view->m_db.exec("COMMIT");
    if (!read)
        return nullptr;
    // These are running sums of segment rows: segments of 5, 3 and 7 rows start at 0, 5 and 8.
    view->m_segmentStarts.reserve(view->m_segments.size());
    qint64 start = 0;
    for (const Segment &segment : view->m_segments) {
        view->m_segmentStarts.push_back(start);
        start += segment.rows;
    }
    return view;
}

bool RangeView::summariesUsable()
{
    const LogSummary::Status status = LogSummary::check(m_db.handle());
    // NeedsUpdate still counts as usable, because every statement caps DataNo at the summarized
    // rows.
    return (status == LogSummary::Status::Fresh || status == LogSummary::Status::NeedsUpdate)
           && LogSummary::isSummarizable(m_db.handle(), m_texts.uid);
}

void RangeView::bindCommon(SqliteStatement &statement, const RangeTexts &texts, qint64 upTo)
{
    bindRange(statement.get(), texts);
    statement.bind(":upTo", upTo);
}

LogRange RangeView::readRows(const RangeTexts &texts, qint64 upTo, const QByteArray &day, const QByteArray &slot)
{
    LogRange range;
    const bool minute = !day.isEmpty();
    SqliteStatement statement(m_db,
                              minute ? minuteRowsStatement() : rowsStatement() + " ORDER BY IODate, IOTime, DataNo");
    bindCommon(statement, texts, upTo);
    if (minute) {
        statement.bind(":keyDate", day);
        statement.bind(":keyTime", slot);
        const QByteArray after = afterPrefix(slot);
        // Every text sorts before a blob.
        if (after.isEmpty())
            sqlite3_bind_zeroblob(statement.get(), sqlite3_bind_parameter_index(statement.get(), ":keyTimeAfter"), 0);
        else
            statement.bind(":keyTimeAfter", after);
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (statement.step() == SQLITE_ROW)
        range.append(statement.text(0), statement.text(1), statement.text(2), statement.text(3), now);
    return range;
}

bool RangeView::readRowByRow()
{
    m_summarized = false;
    // Read row by row, the range has no DataNo cap.
    m_upTo = std::numeric_limits<qint64>::max();
    const LogRange range = readRows(m_texts, m_upTo);
    m_rowCount = range.size();
    m_extremes = range.extremes();
    m_chart = chartOf(range);
    if (m_rowCount)
        m_segments.push_back({{}, {}, SummaryLevel::Day, m_rowCount});
    return true;
}

void RangeView::readEndDay(Scan &scan, const QByteArray &day, bool fromStart, bool toEnd, RangeChart &chart)
{
    // Level 2 holds the minute buckets of one day.
    SqliteStatement buckets(m_db, "SELECT Slot, Rows, FirstTime, FirstNo, LastTime, LastNo, TMin, TMax, TFirst, TLast,"
                                  " HMin, HMax, HFirst, HLast FROM RFIDIOSummary"
                                  " WHERE RFIDUid = ?1 AND Level = 2 AND IODate = ?2 ORDER BY Slot");
    buckets.bind(1, scan.texts.uid);
    buckets.bind(2, day);
    while (buckets.step() == SQLITE_ROW) {
        const QByteArray slot = buckets.text(0).toByteArray();
        // Only the first day is checked against the start time and only the last against the end
        // time; a one-day range is checked against both.
        const Fit fit = both(fromStart ? fitFrom(slot, scan.texts.startTime) : Fit::In,
                             toEnd ? fitTo(slot, scan.texts.endTime) : Fit::In);
        // A bucket wholly inside the range stands in for its rows: its minimum, maximum and count
        // are used without reading them.
        if (fit == Fit::In) {
            const SummaryBucket bucket = SummaryBucket::read(buckets, 1);
            scan.extremes.add(bucket.temperature.minimum, bucket.humidity.minimum);
            scan.extremes.add(bucket.temperature.maximum, bucket.humidity.maximum);
            scan.segments.push_back({day, slot, SummaryLevel::Minute, bucket.rows});
            chart.addBucket(m_clock, day, slot, SummaryLevel::Minute, bucket.temperature, bucket.humidity);
        } else if (fit == Fit::Part) {
            const LogRange rows = readRows(scan.texts, scan.upTo, day, slot);
            for (qsizetype i = 0; i < rows.size(); ++i)
                scan.extremes.add(rows.temperatures()[size_t(i)], rows.humidities()[size_t(i)]);
            chart.addTimed(rows);
            if (!rows.isEmpty())
                scan.segments.push_back({day, slot, SummaryLevel::Minute, rows.size()});
        }
    }
}

void RangeView::readInteriorDays(Scan &scan)
{
    // Days strictly between the end days lie wholly inside the range, so their day buckets
    // suffice.
    SqliteStatement days(m_db, "SELECT IODate, Rows, TMin, TMax, HMin, HMax FROM RFIDIOSummary"
                               " WHERE RFIDUid = ?1 AND Level = 0 AND IODate > ?2 AND IODate < ?3 ORDER BY IODate");
    days.bind(1, scan.texts.uid);
    days.bind(2, scan.texts.startDate);
    days.bind(3, scan.texts.endDate);
    while (days.step() == SQLITE_ROW) {
        // Columns 2 and 4 are the minima and columns 3 and 5 the maxima, added as two pairs.
        scan.extremes.add(days.real(2), days.real(4));
        scan.extremes.add(days.real(3), days.real(5));
        scan.segments.push_back({days.text(0).toByteArray(), {}, SummaryLevel::Day, days.integer(1)});
    }
}

void RangeView::readInteriorChart(const Scan &scan, SummaryLevel level, RangeChart &chart)
{
    // Only interior days are charted at the chosen level; the end days come from the minute charts
    // that readEndDay built.
    SqliteStatement buckets(m_db, "SELECT IODate, Slot, Rows, FirstTime, FirstNo, LastTime, LastNo, TMin, TMax,"
                                  " TFirst, TLast, HMin, HMax, HFirst, HLast FROM RFIDIOSummary"
                                  " WHERE RFIDUid = ?1 AND Level = ?2 AND IODate > ?3 AND IODate < ?4"
                                  " ORDER BY IODate, Slot");
    buckets.bind(1, scan.texts.uid);
    buckets.bind(2, qint64(level));
    buckets.bind(3, scan.texts.startDate);
    buckets.bind(4, scan.texts.endDate);
    while (buckets.step() == SQLITE_ROW) {
        const SummaryBucket bucket = SummaryBucket::read(buckets, 2);
        chart.addBucket(m_clock, buckets.text(0), buckets.text(1), level, bucket.temperature, bucket.humidity);
    }
}

bool RangeView::readSummarized(int chartColumns)
{
    m_summarized = true;
    m_upTo = LogSummary::summarizedUpTo(m_db.handle());
    // The count is inclusive: a range starting and ending on the same day gives 1 day, a span of
    // 86400000 ms.
    const qint64 days = QDate::fromString(QString::fromLatin1(m_texts.startDate), Qt::ISODate)
                            .daysTo(QDate::fromString(QString::fromLatin1(m_texts.endDate), Qt::ISODate))
                        + 1;
    Scan scan{m_texts, m_upTo, {}, {}, {}};
    scanSummarized(scan, days * kDayMs, chartColumns);
    m_segments = std::move(scan.segments);
    m_extremes = scan.extremes;
    m_chart = std::move(scan.chart);
    for (const Segment &segment : m_segments)
        m_rowCount += segment.rows;
    return true;
}

void RangeView::scanSummarized(Scan &scan, qint64 spanMs, int chartColumns)
{
    const RangeTexts &texts = scan.texts;
    const bool oneDay = texts.startDate == texts.endDate;
    RangeChart first, last;
    readEndDay(scan, texts.startDate, true, oneDay, first);
    if (!oneDay) {
        readInteriorDays(scan);
        readEndDay(scan, texts.endDate, false, true, last);
    }
    qint64 rows = 0;
    for (const Segment &segment : scan.segments)
        rows += segment.rows;

    // Rows detail means every row can be drawn, so all of the range's rows are read again for the
    // chart.
    const ChartDetail detail = chartDetailFor(rows, spanMs, chartColumns);
    if (detail == ChartDetail::Rows) {
        const LogRange all = readRows(texts, scan.upTo);
        scan.chart = chartOf(all);
        return;
    }
    const SummaryLevel level = summaryLevelOf(detail);
    // The end days keep their minute points; the interior points and then the last day's are
    // added, and sortByTime puts them all in time order.
    scan.chart = std::move(first);
    scan.chart.detail = detail;
    if (!oneDay) {
        readInteriorChart(scan, level, scan.chart);
        for (size_t i = 0; i < last.when.size(); ++i)
            scan.chart.add(last.when[i], last.temperatures[i], last.humidities[i]);
    }
    scan.chart.sortByTime();
}

RangeChart RangeView::chartBetween(double fromMs, double toMs, int chartColumns)
{
    RangeChart chart;
    const std::optional<RangeTexts> span = spanTexts(m_texts, fromMs, toMs);
    if (!span)
        return chart;
    const RangeTexts &texts = *span;

    // One snapshot, the summaries as they are now.
    if (!m_db.exec("BEGIN"))
        return chart;
    // The summaries may have become unusable since open; in that case the rows are read with no
    // cap.
    if (m_summarized && summariesUsable()) {
        Scan scan{texts, LogSummary::summarizedUpTo(m_db.handle()), {}, {}, {}};
        scanSummarized(scan, qint64(toMs - fromMs), chartColumns);
        chart = std::move(scan.chart);
    } else {
        const LogRange rows = readRows(texts, std::numeric_limits<qint64>::max());
        chart = chartOf(rows);
    }
    m_db.exec("COMMIT");
    return chart;
}

bool RangeView::locate(qint64 first, QByteArray &keyDate, QByteArray &keyTime, qint64 &skip)
{
    if (m_segments.empty() || first < 0 || first >= m_rowCount)
        return false;
    // This takes the last segment starting at or before `first`: with starts 0, 5 and 8, row 6
    // falls in the second segment with skip 1.
    const auto at = std::upper_bound(m_segmentStarts.begin(), m_segmentStarts.end(), first) - 1;
    const Segment &segment = m_segments[size_t(at - m_segmentStarts.begin())];
    skip = first - *at;
    keyDate = segment.date;
    keyTime = segment.slot;
    // A minute segment, or the single segment of an unsummarized view, already gives a key as
    // close as the summaries allow.
    if (!m_summarized || segment.level != SummaryLevel::Day)
        return true;
    // Within a whole day: its hour, then the minute of that hour.
    const auto narrow = [&](const char *sql, const QByteArray &within) {
        SqliteStatement buckets(m_db, sql);
        buckets.bind(1, m_texts.uid);
        buckets.bind(2, keyDate);
        buckets.bind(3, within);
        while (buckets.step() == SQLITE_ROW) {
            if (skip < buckets.integer(1)) {
                keyTime = buckets.text(0).toByteArray();
                return true;
            }
            skip -= buckets.integer(1);
        }
        return false;
    };
    return narrow("SELECT Slot, Rows FROM RFIDIOSummary WHERE RFIDUid = ?1 AND Level = 1 AND IODate = ?2"
                  " ORDER BY Slot",
                  {})
           && narrow("SELECT Slot, Rows FROM RFIDIOSummary WHERE RFIDUid = ?1 AND Level = 2 AND IODate = ?2"
                     " AND substr(Slot, 1, 2) = ?3 ORDER BY Slot",
                     QByteArray(keyTime));
}

std::vector<RangeRow> RangeView::rows(qint64 first, int count)
{
    std::vector<RangeRow> rows;
    if (count <= 0 || first < 0 || first >= m_rowCount)
        return rows;
    const auto collect = [&](SqliteStatement &statement) {
        while (statement.step() == SQLITE_ROW)
            rows.push_back({LogRange::storedDate(statement.text(0)), statement.text(1).toByteArray(),
                            statement.text(2).toByteArray(), statement.text(3).toByteArray(),
                            statement.text(0).toByteArray()});
    };
    if (m_sorted) {
        // Temp-table rowids count from 1 in insertion order, so rowid > first returns range rows
        // first to first + count - 1.
        SqliteStatement page(m_db,
                             "SELECT r.IODate, r.IOTime, r.No1, r.No2 FROM temp.ViewOrder o"
                             " JOIN RFIDIOData r ON r.DataNo = o.Id WHERE o.rowid > ?1 ORDER BY o.rowid LIMIT ?2");
        page.bind(1, first);
        page.bind(2, qint64(count));
        collect(page);
        return rows;
    }
    QByteArray keyDate, keyTime;
    qint64 skip = 0;
    if (!locate(first, keyDate, keyTime, skip))
        return rows;
    // The key seeks to the segment's start, so OFFSET only skips rows within the segment rather
    // than from the range's start.
    const QByteArray key = m_summarized ? " AND (IODate, IOTime) >= (:keyDate, :keyTime)" : "";
    SqliteStatement page(m_db, rowsStatement() + key + " ORDER BY IODate, IOTime, DataNo LIMIT :limit OFFSET :skip");
    bindCommon(page, m_texts, m_upTo);
    // The index seeks from the key's day: the key already keeps every row
    // before it out, and the range's own first day would scan from there.
    if (m_summarized)
        page.bind(":dateFrom", keyDate);
    page.bind(":keyDate", keyDate);
    page.bind(":keyTime", keyTime);
    page.bind(":limit", qint64(count));
    page.bind(":skip", skip);
    collect(page);
    return rows;
}

bool RangeView::sortBy(int column, bool descending, const Progress &progress)
{
    // The keys match what the table shows: a date's day number, the time as text, and readings as
    // the numbers they display.
    static const char *const keys[] = {"plovaDay(IODate)", "ifnull(CAST(IOTime AS TEXT), '')", "plovaReading(No1)",
                                       "plovaReading(No2)"};
    if (column < 0 || column >= LogRange::ColumnCount)
        return false;
    // The order is built in a new table, so a cancelled or failed sort leaves the previous
    // ViewOrder in place.
    m_db.exec("DROP TABLE IF EXISTS temp.ViewOrderNew");
    if (!m_db.exec("CREATE TEMP TABLE ViewOrderNew (Id INTEGER)"))
        return false;
    // Rows that tie stay in time order.
    SqliteStatement fill(m_db, "INSERT INTO temp.ViewOrderNew (Id) SELECT DataNo FROM RFIDIOData WHERE "
                                   + rangeCondition().toUtf8() + " AND DataNo <= :upTo ORDER BY " + keys[column]
                                   + (descending ? " DESC" : "") + ", IODate, IOTime, DataNo");
    bindCommon(fill, m_texts, m_upTo);
    // The handler holds a pointer to `progress`, so it is removed as soon as the statement ends.
    sqlite3_progress_handler(m_db.handle(), kProgressSteps, progressCallback, const_cast<Progress *>(&progress));
    const bool filled = fill.stepDone();
    sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr);
    // The new order replaces the old one only after it is complete.
    if (!filled
        || !m_db.exec("DROP TABLE IF EXISTS temp.ViewOrder; ALTER TABLE temp.ViewOrderNew RENAME TO ViewOrder")) {
        m_db.exec("DROP TABLE IF EXISTS temp.ViewOrderNew");
        return false;
    }
    m_sorted = true;
    return true;
}

void RangeView::clearSort()
{
    // Without the order table, rows() pages in time order again.
    m_db.exec("DROP TABLE IF EXISTS temp.ViewOrder");
    m_sorted = false;
}

} // namespace plova
