#pragma once

#include "ChartText.h"

#include <QString>
#include <deque>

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

    static ReadingRow at(const Moment &now, const QString &uid, const QString &temperatureText,
                         const QString &humidityText);
};

// A table of the latest readings, oldest first; row numbers ("NO") are the
// positions, 1 to size().
class ReadingTable
{
public:
    // Appends the row, first dropping the oldest rows so that at most
    // maxRows remain. Gives the number of rows dropped.
    int appendRolling(ReadingRow row, int maxRows);
    void dropFirst(std::size_t count);
    void clear() { m_rows.clear(); }

    std::size_t size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.empty(); }
    // index 0 is row 1.
    const ReadingRow &row(std::size_t index) const { return m_rows[index]; }
    const std::deque<ReadingRow> &rows() const { return m_rows; }

private:
    std::deque<ReadingRow> m_rows;
};

} // namespace plova
