#pragma once

#include "datalog/ChartDetail.h"
#include "datalog/LogQueries.h"
#include "datalog/LogRange.h"
#include "datalog/LogSummary.h"

#include <QByteArray>
#include <QDate>
#include <functional>
#include <optional>
#include <vector>

namespace plova {

// One row of a range as stored.
struct RangeRow
{
    QDate date; // invalid when storedDate is not a date
    QByteArray time, no1, no2;
    QByteArray storedDate; // IODate as stored
};

// Points for the two charts of a range, in time order.
struct RangeChart
{
    std::vector<double> when, temperatures, humidities;
    ChartDetail detail = ChartDetail::Rows;
    void add(double whenMs, double temperature, double humidity);
    // The first, lowest, highest and last reading of one bucket of `level`
    // (its day, and the start of its IOTime as its slot), spread over the
    // bucket; nothing when the day or slot is no time.
    void addBucket(LocalClock &clock, QByteArrayView day, QByteArrayView slot, SummaryLevel level,
                   const QuantitySummary &temperature, const QuantitySummary &humidity);
    // The rows of `range` whose date and time can be read.
    void addTimed(const LogRange &range);
    // Puts the points in time order, which a line needs. Rows and buckets
    // come in the order of their stored texts, and texts that carry more
    // than a plain date (a time behind it) sort apart from that order.
    void sortByTime();
};

// The chart of every row of `range` with a time, in time order.
RangeChart chartOf(const LogRange &range);

// How finely a chart of `rows` rows over `spanMs` is read for
// `chartColumns` pixel columns: every row while they are few or even minutes
// would be too coarse, else the coarsest level that still gives two buckets
// per column.
ChartDetail chartDetailFor(qint64 rows, qint64 spanMs, int chartColumns);
SummaryLevel summaryLevelOf(ChartDetail detail);

// The (date, time) texts of the rows of both a range and a span of time
// (ms since the epoch, local time): the later start and the earlier end;
// nothing when they do not meet.
std::optional<RangeTexts> spanTexts(const RangeTexts &range, double fromMs, double toMs);

// The rows of one tag's range as the viewer reads them, wherever they are
// kept: their count, extremes and charts, a page of rows in the shown order,
// and that order.
class RangeRows
{
public:
    // Called now and then during a sort; false cancels it.
    using Progress = std::function<bool()>;

    virtual ~RangeRows() = default;

    virtual qint64 rowCount() const = 0;
    // From the first row on.
    virtual const RangeExtremes &extremes() const = 0;
    // The whole range's chart.
    virtual const RangeChart &chart() const = 0;
    // The chart of the range's rows from `fromMs` to `toMs` (local time),
    // read as finely as that span needs for `chartColumns` pixel columns:
    // down to every row when the span is short.
    virtual RangeChart chartBetween(double fromMs, double toMs, int chartColumns) = 0;
    // Up to `count` rows from row `first` on, in time order or in the order
    // of the last sort; fewer (or none) when the rows cannot be read.
    virtual std::vector<RangeRow> rows(qint64 first, int count) = 0;
    // True when rows() waits on a server: a table reads their pages after it
    // has drawn, never while it draws.
    virtual bool readsFromServer() const { return false; }
    // Orders the rows by a column (LogRange::Column) and then by time; false
    // when cancelled or failed, and the order stays as it was.
    virtual bool sortBy(int column, bool descending, const Progress &progress = {}) = 0;
};

} // namespace plova
