/*
 * Builds the SQL that keeps the hour and day summaries, and sums a batch of readings on the client
 * into hour buckets that are sent as JSON. Both routes end in addHourBuckets(). addStatement()
 * groups the rows a statement yields into buckets on the server, while addBucketsStatement() reads
 * HourBuckets::json() through json_populate_recordset. Each bucket is upserted into rfidiohour
 * and, summed per day, into rfidioday, where ON CONFLICT merges it with the row already stored.
 * HourBuckets writes its first and last keys in rowKey()'s layout, which is why numberText()
 * prints doubles as the server does.
 */
#include "central/CentralSummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace plova {

namespace {

// The aggregates of both summaries over the readings `r` of one bucket, and
// how a bucket already there takes more of them.
const QString kColumns = QStringLiteral("readings, firstrow, lastrow, no1min, no1max, no1sum, no2min, no2max, no2sum");
// k is the row key from rowKey(), so min(k) and max(k) pick a bucket's first and last reading by
// that text.
const QString kAggregates =
    QStringLiteral("count(*) AS readings, min(k) AS firstrow, max(k) AS lastrow, min(t) AS no1min, max(t) AS no1max,"
                   " sum(t) AS no1sum, min(h) AS no2min, max(h) AS no2max, sum(h) AS no2sum");
// The day row is built from the hour buckets b rather than from the readings: counts and sums add
// up, and the day's extremes are the extremes of the hours' extremes.
const QString kDayOfHours =
    QStringLiteral("sum(readings), min(firstrow COLLATE \"C\"), max(lastrow COLLATE \"C\"), min(no1min), max(no1max),"
                   " sum(no1sum), min(no2min), max(no2max), sum(no2sum)");
// s is the stored row and excluded the one being added: counts and sums add, while least and
// greatest keep the wider extremes and the earlier first and later last key.
const QString kMerge =
    QStringLiteral("readings = s.readings + excluded.readings, firstrow = least(s.firstrow, excluded.firstrow),"
                   " lastrow = greatest(s.lastrow, excluded.lastrow), no1min = least(s.no1min, excluded.no1min),"
                   " no1max = greatest(s.no1max, excluded.no1max), no1sum = s.no1sum + excluded.no1sum,"
                   " no2min = least(s.no2min, excluded.no2min), no2max = greatest(s.no2max, excluded.no2max),"
                   " no2sum = s.no2sum + excluded.no2sum");

// Adds the hour buckets `b`, which `withBuckets` defines, to the hours and,
// summed up per day, to the days.
QString addHourBuckets(const QString &withBuckets)
{
    // b must hold one row per hour key, because PostgreSQL refuses an ON CONFLICT DO UPDATE that
    // touches the same row twice in one statement. GROUP BY in addStatement() and the map in
    // HourBuckets each give one row per key.
    return withBuckets
           + QStringLiteral(
                 ", hours AS (INSERT INTO rfidiohour AS s (station, rfiduid, iodate, timed, slot, %1)"
                 " SELECT station, rfiduid, iodate, timed, slot, %1 FROM b"
                 " ON CONFLICT (station, rfiduid, iodate, timed, slot) DO UPDATE SET %2)"
                 " INSERT INTO rfidioday AS s (station, rfiduid, iodate, timed, %1)"
                 " SELECT station, rfiduid, iodate, timed, %3 FROM b GROUP BY station, rfiduid, iodate, timed"
                 " ON CONFLICT (station, rfiduid, iodate, timed) DO UPDATE SET %2")
                 .arg(kColumns, kMerge, kDayOfHours);
}

// The first two characters of a UTF-8 text, as left(text, 2) gives them.
QByteArrayView slotOf(QByteArrayView time)
{
    // Counts the bytes that begin a character, leaving out 10xxxxxx continuation bytes, and stops
    // at the third. For "09:15" the end is 2, which gives "09". A text of fewer than two
    // characters is returned whole.
    int characters = 0;
    qsizetype end = 0;
    for (; end < time.size(); ++end) {
        const bool starts = (uchar(time[end]) & 0xC0) != 0x80;
        if (starts && ++characters > 2)
            break;
    }
    return time.first(end);
}

} // namespace

namespace CentralSummary {

const QString &rowKey()
{
    // Both readings as the viewer shows them: 0 for a text that is no number.
    static const QString key =
        QStringLiteral("((coalesce(iotime, '') || ' ' || logid || ' ' || lpad(datano::text, 20, '0') || ' '"
                       " || coalesce(no1value, 0) || ' ' || coalesce(no2value, 0)) COLLATE \"C\")");
    return key;
}

// A reading goes to a bucket by whether it has an IOTime and by that time's first two characters.
// An untimed reading gets slot ''. t and h take 0 for a null, as HourBuckets::add() is told to.
QString addStatement(const QString &addedRows)
{
    // A reading without a tag or a date is in no range the viewer reads.
    return addHourBuckets(
        QStringLiteral("WITH added AS (%1),"
                       " r AS (SELECT station, rfiduid, iodate, iotime IS NOT NULL AS timed,"
                       " coalesce(left(iotime, 2), '') AS slot, coalesce(no1value, 0) AS t, coalesce(no2value, 0) AS h,"
                       " %2 AS k FROM added WHERE rfiduid IS NOT NULL AND iodate IS NOT NULL),"
                       " b AS (SELECT station, rfiduid, iodate, timed, slot, %3 FROM r"
                       " GROUP BY station, rfiduid, iodate, timed, slot)")
            .arg(addedRows, rowKey(), kAggregates));
}

const QString &addBucketsStatement()
{
    // Built once. The JSON keys must be rfidiohour's column names, because json_populate_recordset
    // fills the columns by name.
    static const QString statement =
        addHourBuckets(QStringLiteral("WITH b AS (SELECT * FROM json_populate_recordset(NULL::rfidiohour, $1::json))"));
    return statement;
}

QByteArray numberText(double value)
{
    // Zero prints as 0, or as -0 when the sign bit is set.
    if (value == 0)
        return std::signbit(value) ? QByteArrayLiteral("-0") : QByteArrayLiteral("0");
    char text[32];
    // The shortest scientific form gives the decimal exponent. 1234.5 gives 1.2345e+03, exponent
    // 3, so the shortest fixed form 1234.5 is printed instead. 1e20 gives exponent 20 and stays
    // 1e+20. 0.0001 gives -4 and becomes 0.0001.
    auto [end, error] = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::scientific);
    const char *e = std::find(text, end, 'e');
    int exponent = 0;
    // Skips the 'e' and a '+' sign; a '-' is left for from_chars to read as part of the exponent.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    if (exponent >= -4 && exponent < 15)
        end = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed).ptr;
    return QByteArray(text, end - text);
}

} // namespace CentralSummary

// Order, a space, no1, a space, no2: the same layout as rowKey().
std::string HourBuckets::Reading::key() const
{
    const QByteArray readings = ' ' + CentralSummary::numberText(no1) + ' ' + CentralSummary::numberText(no2);
    return order + readings.toStdString();
}

// Only the bytes both order parts share are compared first, and where they differ that decides.
// When one order part begins the other, the whole keys, readings included, are compared.
bool HourBuckets::Reading::before(const Reading &other) const
{
    const size_t common = std::min(order.size(), other.order.size());
    const int compared = std::memcmp(order.data(), other.order.data(), common);
    return compared != 0 ? compared < 0 : key() < other.key();
}

HourBuckets::HourBuckets(QByteArray station, QByteArray logId)
    : m_station(std::move(station)),
      m_logId(std::move(logId))
{
}

void HourBuckets::add(QByteArrayView uid, QByteArrayView date, QByteArrayView time, qint64 rowNumber, double no1,
                      double no2)
{
    // The row number is written in decimal and left-padded with zeros to 20 digits, matching lpad
    // in rowKey().
    char number[24];
    const char *numberEnd = std::to_chars(std::begin(number), std::end(number), rowNumber).ptr;
    const size_t digits = size_t(numberEnd - number);
    // Built in the member m_reading, so that its string's buffer is reused from one call to the
    // next.
    std::string &order = m_reading.order;
    order.assign(time.begin(), time.end());
    order += ' ';
    order.append(m_logId.constData(), size_t(m_logId.size()));
    order += ' ';
    order.append(digits < 20 ? 20 - digits : 0, '0');
    order.append(number, digits);
    m_reading.no1 = no1;
    m_reading.no2 = no2;

    // Found without copying the texts; copied when new.
    const std::tuple key(uid, date, !time.isNull(), slotOf(time));
    auto found = m_buckets.find(key);
    if (found == m_buckets.end())
        found = m_buckets
                    .emplace(Key(uid.toByteArray(), date.toByteArray(), !time.isNull(), slotOf(time).toByteArray()),
                             Bucket())
                    .first;
    Bucket &bucket = found->second;
    // The first reading sets every extreme, and later readings only widen them. The sums start
    // from the Bucket's 0 and take every reading below.
    if (bucket.readings++ == 0) {
        bucket.first = bucket.last = m_reading;
        bucket.no1min = bucket.no1max = no1;
        bucket.no2min = bucket.no2max = no2;
    } else {
        if (m_reading.before(bucket.first))
            bucket.first = m_reading;
        if (bucket.last.before(m_reading))
            bucket.last = m_reading;
        bucket.no1min = std::min(bucket.no1min, no1);
        bucket.no1max = std::max(bucket.no1max, no1);
        bucket.no2min = std::min(bucket.no2min, no2);
        bucket.no2max = std::max(bucket.no2max, no2);
    }
    bucket.no1sum += no1;
    bucket.no2sum += no2;
}

QByteArray HourBuckets::json() const
{
    const QString station = QString::fromUtf8(m_station);
    QJsonArray rows;
    // std::map iterates in key order, so the array lists the buckets sorted by tag, date, timed
    // and slot, each key once.
    for (const auto &[key, bucket] : m_buckets) {
        const auto &[uid, date, timed, slot] = key;
        rows.append(QJsonObject{
            {QStringLiteral("station"), station},
            {QStringLiteral("rfiduid"), QString::fromUtf8(uid)},
            {QStringLiteral("iodate"), QString::fromUtf8(date)},
            {QStringLiteral("timed"), timed},
            {QStringLiteral("slot"), QString::fromUtf8(slot)},
            {QStringLiteral("readings"), bucket.readings},
            {QStringLiteral("firstrow"), QString::fromStdString(bucket.first.key())},
            {QStringLiteral("lastrow"), QString::fromStdString(bucket.last.key())},
            {QStringLiteral("no1min"), bucket.no1min},
            {QStringLiteral("no1max"), bucket.no1max},
            {QStringLiteral("no1sum"), bucket.no1sum},
            {QStringLiteral("no2min"), bucket.no2min},
            {QStringLiteral("no2max"), bucket.no2max},
            {QStringLiteral("no2sum"), bucket.no2sum},
        });
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

} // namespace plova
