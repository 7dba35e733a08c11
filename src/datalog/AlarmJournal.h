#pragma once

#include "AlarmEvent.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

namespace plova {

// The AlarmEvent table of the data log file: one committed row per event.
// It lives beside RFIDIOData, which it never touches.
class AlarmJournal
{
public:
    explicit AlarmJournal(QString dataLogPath);
    ~AlarmJournal();
    AlarmJournal(const AlarmJournal &) = delete;
    AlarmJournal &operator=(const AlarmJournal &) = delete;

    // Adds the table (and its index) to an existing data log that lacks it;
    // never creates the file. False when the table is not there afterwards.
    static bool createTableIfMissing(const QString &dataLogPath);

    // One row, committed at once; opens the connection when needed. False
    // when it cannot be written (no file, no table, read-only file).
    bool record(AlarmEvent event);
    void close();
    // Another data log file: the connection to the old one closes.
    void setPath(const QString &dataLogPath);

private:
    struct Writer;
    QString m_path;
    std::unique_ptr<Writer> m_writer;
};

// What the alarm log asks for: events from `from` to `to` (inclusive), of
// one tag or, with an empty uid, of all tags and of the link.
struct AlarmQuery
{
    QString uid;
    QDateTime from;
    QDateTime to;
};

// The events of the query, newest first. Empty when the file or the table is
// missing. Reads over a read-only connection closed again before it returns.
QList<AlarmEvent> queryAlarmEvents(const QString &dataLogPath, const AlarmQuery &query);

} // namespace plova
