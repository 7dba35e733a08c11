#pragma once

#include "datalog/LogQueries.h"
#include "datalog/LogSummary.h"

#include <QString>
#include <QStringList>

namespace plova {

// The central readings of one station's tag within a range, selected as the
// data log's range statement selects them: the texts compared byte by byte,
// the month partitions outside the range's days left out. Statement texts
// are the program's own; every value travels in params().
class CentralRangeQuery
{
public:
    CentralRangeQuery(const QString &station, const RangeTexts &texts);

    // The WHERE condition over rfidiodata, with $1 .. $8.
    static const QString &condition();
    const QStringList &params() const { return m_params; }

    // A reading column (no1, no2) as the number the viewer shows: the text
    // with a point, 0 when it is not a number.
    static QString reading(const char *column);
    // SELECT iodate, iotime, no1, no2 of the range's rows of one IODate ($9,
    // its partition day $10) in time order, from row $11 of it on, $12 of them.
    static QString dayRowsStatement();
    // SELECT iodate, slot, first key, last key, lowest and highest of No1
    // and of No2 and the count of the range's buckets of `level` (the rows
    // of one IODate and one start of IOTime), in no order: whole days and
    // hours from the summaries where the level allows, the rest from the
    // rows.
    static QString bucketsStatement(SummaryLevel level);
    // ORDER BY keys of the rows in time order.
    static const QString &timeOrder();
    // ORDER BY keys for a table column (LogRange::Column), then time order;
    // empty for a column that does not exist.
    static QString columnOrder(int column, bool descending);
    // SELECT iodate, iotime, no1, no2 of the range in `order`, in none when
    // it is empty.
    static QString rowsStatement(const QString &order);

private:
    QStringList m_params;
};

} // namespace plova
