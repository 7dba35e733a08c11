/*
 * Formats numbers, reading times and names into the texts that charts, tables and messages show.
 */
#include "monitor/ChartText.h"

#include <cmath>

namespace plova {

QString fixedTwo(double value)
{
    // The absolute value is formatted so the sign is handled once. "5.00" has its point at index 1
    // and gains a leading zero, giving "05.00", while "12.34" stays as it is.
    QString digits = QString::asprintf("%.2f", std::fabs(value));
    if (digits.indexOf(QLatin1Char('.')) < 2)
        digits.prepend(QLatin1Char('0'));
    // A negative value that rounds to zero, such as -0.001, gives "00.00" with no minus sign.
    const bool negative = value < 0 && digits != QLatin1String("00.00");
    return negative ? QLatin1Char('-') + digits : digits;
}

QString fixedTwoPercent(double value) { return fixedTwo(value) + QLatin1Char('%'); }

QString shortestNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    // 'g' drops trailing zeros, so 25.5 gives "25.5".
    return QString::number(value, 'g', 15);
}

Moment Moment::of(const QDateTime &dateTime)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // The date and time texts use the fields as dateTime holds them, zero-padded, while msecs
    // counts from the epoch.
    return Moment{dateTime.toMSecsSinceEpoch(),
                  QString::asprintf("%04d/%02d/%02d", date.year(), date.month(), date.day()),
                  QString::asprintf("%02d:%02d:%02d", time.hour(), time.minute(), time.second())};
}

QString chartDisplayText(const QString &plain)
{
    // Every change of a live series renames it, so this stays cheap.
    QString html;
    html.reserve(plain.size() + 16);
    QChar previous;
    for (const QChar c : plain) {
        // Only the second and later blanks of a run become &nbsp;, so two blanks give " &nbsp;"
        // and a single blank stays a plain space.
        if (c == QLatin1Char(' ') && previous == QLatin1Char(' '))
            html += QLatin1String("&nbsp;");
        else if (c == QLatin1Char('<'))
            html += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            html += QLatin1String("&gt;");
        else if (c == QLatin1Char('&'))
            html += QLatin1String("&amp;");
        else if (c == QLatin1Char('"'))
            html += QLatin1String("&quot;");
        else
            html += c;
        previous = c;
    }
    return html;
}

} // namespace plova
