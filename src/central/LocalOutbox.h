#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace plova {

class SqliteDb;

// The station's own data log seen as an outbox: the rows not yet forwarded,
// after a position kept in the same file (table CentralForward) together
// with the identity of that file, so that a data log made anew starts over
// instead of passing its row numbers off as ones already sent.
class LocalOutbox
{
public:
    enum class Table { Readings, Events, Audit };
    static constexpr int kTables = 3;

    explicit LocalOutbox(QString dataLogPath);
    ~LocalOutbox();

    // Opens the file and reads the position, creating it when missing;
    // false, with *reason, when the file cannot be used.
    bool open(QString *reason);
    void close();

    const QString &logId() const { return m_logId; }
    qint64 position(Table table) const { return m_position[int(table)]; }

    // A row while the data log's statement holds it, starting with its row
    // number; fields in UTF-8, empty and null for a null. Readings: DataNo,
    // RFIDName, RFIDUid, IODate, IOTime, No1..No4, IOStatus. Events:
    // EventNo, EventTime, EventMs, RFIDUid, RFIDName, Kind, Quantity, Bound,
    // Value, LimitValue, Operator, Detail, Comment. Audit: EntryNo,
    // EntryTime, EntryMs, Login, Program, What, Subject, OldValue, NewValue.
    class Row
    {
    public:
        virtual ~Row() = default;
        virtual QByteArrayView field(int column) const = 0;
        virtual bool isNull(int column) const = 0;
    };
    // Hands `visit` up to limit rows after rowNumber (the position, or a
    // batch read ahead), oldest first, their fields not copied; none when
    // the table is missing. False when the read fails.
    bool visitAfter(Table table, qint64 rowNumber, int limit, const std::function<void(const Row &)> &visit);
    // Rows after the position. Counted from the row numbers, which the data
    // log never reuses and from which it removes only every row at once.
    qint64 waiting(Table table);
    // The IODate and IOTime of the first reading after rowNumber; nothing
    // when there is none (or it cannot be read).
    std::optional<std::pair<QByteArray, QByteArray>> readingTimeAfter(qint64 rowNumber);
    // Moves the position past the rows just forwarded.
    bool advance(Table table, qint64 lastRowNumber);

    QString lastError() const { return m_lastError; }

private:
    bool readPosition();
    bool hasTable(const char *name);

    QString m_path;
    // Also used by the thread that reads the next batch ahead.
    std::unique_ptr<SqliteDb> m_db;
    QString m_logId;
    qint64 m_position[kTables] = {0, 0, 0};
    QString m_lastError;
};

} // namespace plova
