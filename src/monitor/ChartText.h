#pragma once

#include <QDateTime>
#include <QString>

namespace plova {

// "00.00": at least two digits before the point, exactly two after (5 gives
// 05.00, -5 gives -05.00).
QString fixedTwo(double value);
// "00.00%": the same followed by a literal percent sign.
QString fixedTwoPercent(double value);
// Shortest decimal text with up to 15 significant digits (25.5, 0, 1535).
QString shortestNumber(double value);

// Qt Charts draws chart titles and series names as rich text: this escapes a
// plain text so that a name with '<' or '&' shows as typed and runs of blanks
// stay as they are.
QString chartDisplayText(const QString &plain);

// The date and time of one reading, its texts made once for every table,
// title and message that shows them.
struct Moment
{
    qint64 msecs = 0; // since the epoch
    QString date;     // "yyyy/mm/dd"
    QString time;     // "hh:nn:ss"

    static Moment of(const QDateTime &dateTime);
    qint64 second() const { return msecs / 1000; }
    // The x value of a chart point.
    double x() const { return double(msecs); }
    bool operator==(const Moment &) const = default;
};

} // namespace plova
