/*
 * Turns the stored texts of range-query rows into compact columns for the viewer. LogRange::append
 * keeps each row's time and reading texts in TextColumn buffers and its date as a Julian day. It
 * turns date and time into milliseconds through a LocalClock, which caches one day's midnight, and
 * it parses the readings into numbers that also feed RangeExtremes. The static parsers are strict:
 * fixed positions and ASCII digits only, and anything else gives an empty or sentinel result
 * rather than a guess.
 */
#include "datalog/LogRange.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace plova {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The number of `digits` decimal digits at `at`, or -1.
int digitsAt(QByteArrayView text, qsizetype at, qsizetype digits)
{
    int n = 0;
    for (qsizetype i = at; i < at + digits; ++i) {
        // Reads without a bounds check, so callers must have checked that at + digits fits in
        // text, as storedDate and secondsOfDay do before calling.
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

void TextColumn::append(QByteArrayView text)
{
    m_bytes.append(text);
    // m_ends holds each row's end offset, and a row runs from the previous end to its own:
    // appending "ab", "", "cde" gives ends 2, 2, 5, and row 2 is bytes 2 to 5.
    m_ends.push_back(quint32(m_bytes.size()));
}

QByteArrayView TextColumn::at(qsizetype row) const
{
    const qsizetype begin = row ? qsizetype(m_ends[size_t(row - 1)]) : 0;
    return QByteArrayView(m_bytes).sliced(begin, qsizetype(m_ends[size_t(row)]) - begin);
}

void RangeExtremes::add(double temperature, double humidity)
{
    // The first row sets minimum and maximum alike, so the 9999/0 start values never enter here;
    // only withStartValues applies them.
    if (!seen) {
        *this = {temperature, temperature, humidity, humidity, true};
        return;
    }
    temperatureMin = std::min(temperatureMin, temperature);
    temperatureMax = std::max(temperatureMax, temperature);
    humidityMin = std::min(humidityMin, humidity);
    humidityMax = std::max(humidityMax, humidity);
}

RangeExtremes RangeExtremes::withStartValues() const
{
    // With readings from -3 to -1, the maximum becomes max(-1, 0) = 0, while the minimum stays -3.
    return {std::min(temperatureMin, kMinimumStart), std::max(temperatureMax, kMaximumStart),
            std::min(humidityMin, kMinimumStart), std::max(humidityMax, kMaximumStart), seen};
}

double LogRange::readingValue(QByteArrayView text) { return readingNumber(text).value_or(0); }

std::optional<double> LogRange::readingNumber(QByteArrayView text)
{
    const char *begin = text.data(), *end = text.data() + text.size();
    // Trims blanks at both ends and drops one leading '+', which from_chars does not accept: "
    // +21.5 " gives 21.5. "21.5C" fails because stop != end, "inf" and "nan" fail the isfinite
    // test, and an all-blank text fails begin < end.
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    if (begin < end && *begin == '+')
        ++begin;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (begin < end && error == std::errc() && stop == end && std::isfinite(value))
        return value;
    return std::nullopt;
}

QDate LogRange::storedDate(QByteArrayView text)
{
    // Wants "YYYY-MM-DD" at fixed positions, then either nothing or a space or 'T' with anything
    // after it; a month of 13 passes the digit test but yields an invalid QDate.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-'
        || (text.size() > 10 && text[10] != ' ' && text[10] != 'T'))
        return {};
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    return year < 0 || month < 0 || day < 0 ? QDate() : QDate(year, month, day);
}

int LogRange::secondsOfDay(QByteArrayView text)
{
    // "07:30:15" gives 7*3600 + 30*60 + 15 = 27015, and "07:30" counts as "07:30:00".
    if ((text.size() != 5 && text.size() != 8) || text[2] != ':' || (text.size() == 8 && text[5] != ':'))
        return -1;
    const int hours = digitsAt(text, 0, 2), minutes = digitsAt(text, 3, 2);
    const int seconds = text.size() == 8 ? digitsAt(text, 6, 2) : 0;
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return -1;
    return hours * 3600 + minutes * 60 + seconds;
}

qint64 LocalClock::msecsAt(QDate date, int secondsOfDay)
{
    // Recomputes only when the day changes; m_julianDay starts at the qint64 maximum, so the first
    // call always computes.
    if (date.toJulianDay() != m_julianDay) {
        m_julianDay = date.toJulianDay();
        m_midnightMs = QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch();
        // A day is uniform when its midnight and the next midnight are exactly 86400000 ms apart;
        // otherwise each time is converted on its own.
        m_uniform = QDateTime(date.addDays(1), QTime(0, 0)).toMSecsSinceEpoch() - m_midnightMs == 86400000;
    }
    if (m_uniform)
        return m_midnightMs + qint64(secondsOfDay) * 1000;
    return QDateTime(date, QTime(0, 0).addSecs(secondsOfDay)).toMSecsSinceEpoch();
}

void LogRange::append(QByteArrayView date, QByteArrayView time, QByteArrayView no1, QByteArrayView no2, qint64 nowMs)
{
    const QDate day = storedDate(date);
    // 0 marks an unreadable IODate, and date() turns it back into an invalid QDate.
    m_days.push_back(day.isValid() ? qint32(day.toJulianDay()) : 0);
    m_times.append(time);
    m_no1.append(no1);
    m_no2.append(no2);
    const int seconds = secondsOfDay(time);
    const bool timed = day.isValid() && seconds >= 0;
    m_timed.push_back(timed);
    // A row whose date or time cannot be read still gets a time point (nowMs), so when() stays
    // parallel to the other columns; m_timed tells the two kinds apart.
    m_when.push_back(double(timed ? m_clock.msecsAt(day, seconds) : nowMs));
    // An unreadable reading counts as 0 and enters the extremes like any other value.
    const double temperature = readingValue(no1), humidity = readingValue(no2);
    m_temperatures.push_back(temperature);
    m_humidities.push_back(humidity);
    m_extremes.add(temperature, humidity);
}

} // namespace plova
