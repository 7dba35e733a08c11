#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <limits>
#include <optional>
#include <vector>

namespace plova {

// One UTF-8 text per row, packed into a single buffer: a million rows cost a
// few allocations, not a million.
class TextColumn
{
public:
    void append(QByteArrayView text);
    QByteArrayView at(qsizetype row) const;
    qsizetype size() const { return qsizetype(m_ends.size()); }

private:
    QByteArray m_bytes;
    std::vector<quint32> m_ends;
};

// Local date and time to milliseconds since the epoch, converting through
// the time zone once per day: a day of 24 hours keeps one UTC offset, so its
// times are its midnight plus the seconds. A day with a daylight saving
// change converts each time.
class LocalClock
{
public:
    qint64 msecsAt(QDate date, int secondsOfDay);

private:
    qint64 m_julianDay = std::numeric_limits<qint64>::max(); // no day yet
    qint64 m_midnightMs = 0;
    bool m_uniform = false;
};

// The lowest and highest readings of a range, from its first row on. Adding
// the extremes of parts of a range gives those of the whole.
// (Named apart from the monitor's Extremes: one program links both.)
struct RangeExtremes
{
    static constexpr double kMinimumStart = 9999, kMaximumStart = 0;

    double temperatureMin = kMinimumStart;
    double temperatureMax = kMaximumStart;
    double humidityMin = kMinimumStart;
    double humidityMax = kMaximumStart;
    bool seen = false;

    void add(double temperature, double humidity);
    // As the viewer shows them unless sub-zero temperatures are on: the
    // minimum started from 9999 and the maximum from 0, so a range of
    // negative readings keeps 0 as its maximum.
    RangeExtremes withStartValues() const;
};

// The rows of one range query in time order, in compact columns.
class LogRange
{
public:
    enum Column { IODate, IOTime, No1, No2, ColumnCount };

    // The stored texts of one row. `nowMs` stands in for the time point of a
    // row whose date or time cannot be read.
    void append(QByteArrayView date, QByteArrayView time, QByteArrayView no1, QByteArrayView no2, qint64 nowMs);

    qsizetype size() const { return qsizetype(m_days.size()); }
    bool isEmpty() const { return m_days.empty(); }

    QDate date(qsizetype row) const
    {
        const qint32 day = m_days[size_t(row)];
        return day ? QDate::fromJulianDay(day) : QDate();
    }
    QByteArrayView time(qsizetype row) const { return m_times.at(row); }
    QByteArrayView no1(qsizetype row) const { return m_no1.at(row); }
    QByteArrayView no2(qsizetype row) const { return m_no2.at(row); }

    // Milliseconds since the epoch of each row, and its readings as numbers
    // (0 for a text that is not a number), for charts and sorting.
    // Whether the row's date and time could be read: the time point of one
    // that could not is only a stand-in, and no chart shows it.
    bool isTimed(qsizetype row) const { return m_timed[size_t(row)]; }
    const std::vector<double> &when() const { return m_when; }
    const std::vector<double> &temperatures() const { return m_temperatures; }
    const std::vector<double> &humidities() const { return m_humidities; }
    const RangeExtremes &extremes() const { return m_extremes; }

    // A stored reading as a number: the text with a point, 0 if it is not one.
    static double readingValue(QByteArrayView text);
    // The same, nothing when the text is not a number.
    static std::optional<double> readingNumber(QByteArrayView text);
    // The day of a stored IODate: ISO text, possibly followed by a time.
    static QDate storedDate(QByteArrayView text);
    // "hh:mm:ss" (or "hh:mm") as seconds of the day; -1 when it is neither.
    static int secondsOfDay(QByteArrayView text);

private:
    std::vector<qint32> m_days; // Julian day, 0 when IODate is not a date
    TextColumn m_times, m_no1, m_no2;
    std::vector<double> m_when, m_temperatures, m_humidities;
    std::vector<bool> m_timed;
    RangeExtremes m_extremes;
    LocalClock m_clock;
};

} // namespace plova
