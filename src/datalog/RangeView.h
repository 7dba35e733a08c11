#pragma once

#include "datalog/LogQueries.h"
#include "datalog/RangeRows.h"
#include "datalog/SqliteDb.h"

#include <QDate>
#include <functional>
#include <memory>
#include <vector>

namespace plova {

// The rows of one range without reading them all: the row count, the
// extremes and the charts come from the summary rows (raw rows only where a
// minute is cut by the range's ends, or when the span is short), and rows are
// read a page at a time. A tag the summaries cannot describe is read row by
// row and gives the same results, slower.
class RangeView : public RangeRows
{
public:
    // Null when the range is empty by its dates or the file cannot be read.
    // `chartColumns` is the widest chart in pixels.
    static std::unique_ptr<RangeView> open(const QString &dataLogPath, const RangeRequest &request, int chartColumns);
    ~RangeView() override;

    qint64 rowCount() const override { return m_rowCount; }
    // Whichever way the range was read.
    const RangeExtremes &extremes() const override { return m_extremes; }
    const RangeChart &chart() const override { return m_chart; }
    bool isSummarized() const { return m_summarized; }

    RangeChart chartBetween(double fromMs, double toMs, int chartColumns) override;
    std::vector<RangeRow> rows(qint64 first, int count) override;
    bool sortBy(int column, bool descending, const Progress &progress = {}) override;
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
