#pragma once

#include "monitor/ChartText.h"
#include "monitor/Ring.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace plova {

// One reading as the tables show it: the texts of the columns after "NO".
struct ReadingRow
{
    QString uid;
    QString date;
    QString time;
    QString temperatureText;
    QString humidityText;
    qint64 second = 0; // the moment of date and time, in whole seconds
};

// One reading as a table takes it. The table shows whole seconds, which 32
// bits hold from 1970 to 2106 (a clock outside shows the nearest end). A
// reading's texts are its values printed "%3.2f" (the values are what those
// texts read back as), so a float keeps them.
struct TableReading
{
    std::uint32_t second = 0; // since the epoch
    float temperature = 0;
    float humidity = 0; // NaN: the report has no humidity, its column is empty

    static TableReading of(const Moment &now, double temperature, double humidity, bool hasHumidity);
};

// A table of the latest readings, oldest first; row numbers ("NO") are the
// positions, 1 to size().
class ReadingTable
{
public:
    // Appends the reading, first dropping the oldest rows so that at most
    // maxRows remain. Gives the number of rows dropped.
    int appendRolling(const QString &uid, const TableReading &reading, int maxRows);
    void dropFirst(std::size_t count);
    void clear();

    std::size_t size() const { return m_readings.size(); }
    bool isEmpty() const { return m_readings.empty(); }
    // index 0 is row 1; the texts are made here.
    ReadingRow row(std::size_t index) const;
    qint64 second(std::size_t index) const { return m_readings[index].second; }

private:
    // A row as the table keeps it, 8 bytes: each value as the hundredths its
    // text shows. A value whose text hundredths cannot give back (below
    // -327.66 or above 327.67, "-0.00", not a number) is kept aside.
    struct StoredReading
    {
        std::uint32_t second;
        std::int16_t temperature;
        std::int16_t humidity;
    };
    static_assert(sizeof(StoredReading) == 8);

    struct AsideReading
    {
        std::uint64_t sequence; // the row's place counted from the table's start
        float temperature;
        float humidity;
    };

    // The UID texts, each for a run of consecutive rows (a tag's rows carry
    // one spelling, so there is mostly one run: a vector, since a deque would
    // take half a kilobyte for it).
    struct UidRun
    {
        QString uid;
        std::size_t rows;
    };

    const AsideReading &aside(std::size_t index) const;

    Ring<StoredReading> m_readings;
    std::uint64_t m_firstSequence = 0; // rows dropped since the table started
    std::vector<AsideReading> m_aside; // oldest first, mostly empty
    std::vector<UidRun> m_uids;
};

} // namespace plova
