#pragma once

#include "central/CentralRangeQuery.h"
#include "datalog/RangeRows.h"

#include <map>
#include <memory>

namespace plova {

class CentralSession;
class PgConnection;

// One station's tag over a range in the central database: the count of each
// day by the server, charts (with the extremes) from rows or from buckets
// the server makes from the summaries and the partial ends' rows as the span
// needs, and the rows read a page at a time: in time order from the day that
// holds the page, in another order through a cursor the server keeps.
class CentralRange : public RangeRows
{
public:
    // Null, with *problem, when the server cannot answer. Runs inside a
    // call of the session, on `server`; the range's later calls go through
    // the session.
    static std::unique_ptr<CentralRange> open(std::shared_ptr<CentralSession> session, PgConnection &server,
                                              const RangeRequest &request, int chartColumns, QString *problem);
    ~CentralRange() override;

    qint64 rowCount() const override { return m_rowCount; }
    const RangeExtremes &extremes() const override { return m_extremes; }
    const RangeChart &chart() const override { return m_chart; }
    RangeChart chartBetween(double fromMs, double toMs, int chartColumns) override;
    std::vector<RangeRow> rows(qint64 first, int count) override;
    bool readsFromServer() const override { return true; }
    // Ordered by the server; `progress` is not called.
    bool sortBy(int column, bool descending, const Progress &progress = {}) override;

private:
    CentralRange(std::shared_ptr<CentralSession> session, const RangeRequest &request);
    // The rows between the texts' ends of each IODate, in time order.
    struct Day
    {
        QString date;
        qint64 firstRow = 0; // its first row's place in the range
        qint64 rows = 0;
    };
    // What reading a range gives: its chart with its extremes, and its
    // rows' days.
    struct Reading
    {
        RangeChart chart;
        RangeExtremes extremes;
        std::vector<Day> days;
    };
    static std::vector<Day> daysOf(const std::map<QByteArray, qint64> &counts);
    // The range between the texts' ends, charted from the buckets its span
    // asks for, or from every row where the chart has room for them.
    std::optional<Reading> read(PgConnection &server, const RangeTexts &texts, qint64 spanMs, int chartColumns) const;
    static std::optional<Reading> readEveryRow(PgConnection &server, const CentralRangeQuery &query);
    // A cursor the server keeps until closed, with its first rows, for an
    // order other than time.
    struct Cursor
    {
        QString name;
        std::vector<RangeRow> firstRows;
    };
    // Rows in time order from row `first` on, day by day: a day's rows come
    // straight from the index, and no cursor keeps the whole range.
    std::optional<std::vector<RangeRow>> timeOrderedRows(PgConnection &server, qint64 first, int count) const;
    // A cursor over the range's rows in `order`; nothing when the server
    // cannot make it.
    std::optional<Cursor> declareCursor(PgConnection &server, const QString &order);
    static std::optional<std::vector<RangeRow>> fetchRows(PgConnection &server, const QString &cursor, qint64 first,
                                                          int count);
    static void appendRows(std::vector<RangeRow> &rows, const QList<QByteArrayList> &fetched);

    std::shared_ptr<CentralSession> m_session;
    QString m_station;
    RangeTexts m_texts;
    qint64 m_spanMs = 0;
    qint64 m_rowCount = 0;
    RangeExtremes m_extremes;
    RangeChart m_chart;
    std::vector<Day> m_days;
    // Empty while the rows are in time order.
    Cursor m_cursor;
    std::vector<RangeRow> m_firstRows;
};

} // namespace plova
