#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <map>
#include <string>
#include <tuple>

namespace plova {

// The summaries kept beside the central readings, so that a long range is
// read from a few rows per hour or day rather than from every reading:
// rfidiohour per station, tag, IODate and hour slot (the first two
// characters of IOTime), rfidioday per station, tag and IODate; both apart
// for readings without an IOTime (`timed`). Each holds its readings' count,
// the lowest, highest and sum of both quantities, and its first and last
// reading as a key that orders them as the viewer does (IOTime, then the
// data log and its row number) followed by both readings.
namespace CentralSummary {

// A statement that adds the rfidiodata rows `addedRows` yields (a SELECT or
// an INSERT ... RETURNING of whole rows) to both summaries, with the
// parameters of `addedRows`.
QString addStatement(const QString &addedRows);

// A statement that adds the hour buckets in its one parameter, a JSON array
// of rfidiohour rows as HourBuckets::json() gives them, to both summaries.
const QString &addBucketsStatement();

// A reading's key, as the summaries' first and last rows hold it, from the
// columns of rfidiodata.
const QString &rowKey();

// A double as the server prints it (and so as rowKey() holds it): its
// shortest digits, in fixed point for decimal exponents from -4 to 14.
QByteArray numberText(double value);

} // namespace CentralSummary

// One station's readings summed up per tag and hour as a batch is read, so
// that the server takes a few summary rows instead of reading the batch back.
class HourBuckets
{
public:
    HourBuckets(QByteArray station, QByteArray logId);

    // A reading with a tag and a date; `no1` and `no2` as the typed columns
    // hold them, 0 for null.
    void add(QByteArrayView uid, QByteArrayView date, QByteArrayView time, qint64 rowNumber, double no1, double no2);
    bool isEmpty() const { return m_buckets.empty(); }
    QByteArray json() const;

private:
    // A reading's key: the part before its readings decides its order
    // unless one such part begins the other.
    struct Reading
    {
        std::string order;
        double no1 = 0, no2 = 0;

        std::string key() const;
        bool before(const Reading &other) const;
    };
    struct Bucket
    {
        qint64 readings = 0;
        Reading first, last;
        double no1min = 0, no1max = 0, no1sum = 0, no2min = 0, no2max = 0, no2sum = 0;
    };
    // Tag, IODate, timed, slot.
    using Key = std::tuple<QByteArray, QByteArray, bool, QByteArray>;

    QByteArray m_station;
    QByteArray m_logId;
    std::map<Key, Bucket, std::less<>> m_buckets;
    Reading m_reading; // the one being added, kept for its buffer
};

} // namespace plova
