#pragma once

#include "ChartDetail.h"
#include "LogQueries.h"
#include "LogRange.h"
#include "LogSummary.h"
#include "SqliteDb.h"

#include <QDate>
#include <functional>
#include <memory>
#include <vector>

namespace plova {

// One row of a range as stored.
struct RangeRow
{
    QDate date;
    QByteArray time, no1, no2;
};

// Points for the two charts of a range, in time order.
struct RangeChart
{
    std::vector<double> when, temperatures, humidities;
    ChartDetail detail = ChartDetail::Rows;
    void add(double whenMs, double temperature, double humidity);
};

// The rows of one range without reading them all: the row count, the
// extremes and the charts come from the summary rows (raw rows only where a
// minute is cut by the range's ends, or when the span is short), and rows are
// read a page at a time. A tag the summaries cannot describe is read row by
// row and gives the same results, slower.
class RangeView
{
public:
    // Called now and then during a sort; false cancels it.
    using Progress = std::function<bool()>;

    // Null when the range is empty by its dates or the file cannot be read.
    // `chartColumns` is the widest chart in pixels.
    static std::unique_ptr<RangeView> open(const QString &dataLogPath, const RangeRequest &request, int chartColumns);
    ~RangeView();

    qint64 rowCount() const { return m_rowCount; }
    // From the first row on, whichever way the range was read.
    const RangeExtremes &extremes() const { return m_extremes; }
    const RangeChart &chart() const { return m_chart; }
    bool isSummarized() const { return m_summarized; }

    // The chart of the range's rows from `fromMs` to `toMs` (local time),
    // read as finely as that span needs for `chartColumns` pixel columns:
    // down to every row when the span is short.
    RangeChart chartBetween(double fromMs, double toMs, int chartColumns);

    // Up to `count` rows from row `first` on, in time order or in the order
    // of the last sort.
    std::vector<RangeRow> rows(qint64 first, int count);
    // Orders the rows by a column (LogRange::Column) and then by time; false
    // when cancelled or failed, and the order stays as it was.
    bool sortBy(int column, bool descending, const Progress &progress = {});
    void clearSort();

private:
    // A run of rows that lie next to each other in time order and all in the
    // range: one whole day, or one minute (of a day at the range's ends).
    struct Segment
    {
        QByteArray date, slot;
        SummaryLevel level;
        qint64 rows;
    };

    // What the summaries tell of one range: its rows as segments, their
    // extremes and its chart.
    struct Scan
    {
        const RangeTexts &texts;
        qint64 upTo;
        std::vector<Segment> segments;
        RangeExtremes extremes;
        RangeChart chart;
    };

    RangeView(const QString &dataLogPath, const RangeRequest &request);
    bool readSummarized(int chartColumns);
    bool readRowByRow();
    bool summariesUsable();
    void scanSummarized(Scan &scan, qint64 spanMs, int chartColumns);
    void readEndDay(Scan &scan, const QByteArray &day, bool fromStart, bool toEnd, RangeChart &chart);
    void readInteriorDays(Scan &scan);
    void readInteriorChart(const Scan &scan, SummaryLevel level, RangeChart &chart);
    void addBucketPoints(const QByteArray &day, const QByteArray &slot, SummaryLevel level, const SummaryBucket &b,
                         RangeChart &chart);
    // The rows of the range, or of its minute `slot` of `day` only.
    LogRange readRows(const RangeTexts &texts, qint64 upTo, const QByteArray &day = {}, const QByteArray &slot = {});
    // Where row `first` starts: a (date, time) key to read from and the rows
    // to skip after it.
    bool locate(qint64 first, QByteArray &keyDate, QByteArray &keyTime, qint64 &skip);
    static void bindCommon(SqliteStatement &statement, const RangeTexts &texts, qint64 upTo);

    SqliteDb m_db;
    RangeTexts m_texts;
    qint64 m_upTo = 0;
    bool m_summarized = false;
    bool m_sorted = false;
    qint64 m_rowCount = 0;
    RangeExtremes m_extremes;
    RangeChart m_chart;
    std::vector<Segment> m_segments;
    std::vector<qint64> m_segmentStarts;
    LocalClock m_clock;
};

} // namespace plova
