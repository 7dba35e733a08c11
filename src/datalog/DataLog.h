#pragma once

#include <QDate>
#include <QString>
#include <memory>

namespace plova {

// One row of RFIDIOData as the monitoring loop appends it.
struct LogRecord
{
    QString name;           // RFIDName
    QString uid;            // RFIDUid
    QDate date;             // IODate
    QString time;           // IOTime "hh:mm:ss"
    double temperature = 0; // No1
    double humidity = 0;    // No2
    int kind = 0;           // IOStatus
};

// The data log file: SQLite, table RFIDIOData. Every operation swallows its
// own failures except OpenAppend, which reports them.
class DataLog
{
public:
    explicit DataLog(QString path);
    ~DataLog();
    DataLog(const DataLog &) = delete;
    DataLog &operator=(const DataLog &) = delete;

    const QString &path() const { return m_path; }
    bool exists() const;
    // Builds the file under a temporary name and renames it into place, so
    // the file never exists without its table.
    void createIfMissing();
    // False when the file exists but the append cursor cannot be opened; true
    // otherwise (a missing file leaves the cursor closed).
    bool openAppend();
    // One row, committed at once; dropped silently when the cursor is closed.
    void append(const LogRecord &record);
    void closeAppend();
    void deleteAll();
    bool isAppendOpen() const;

    // Shortest decimal text with up to 15 significant digits, point separator.
    static QString numberText(double value);

    // The statements that make an empty data log.
    static const QString &createTableStatement();
    static const QString &createIndexStatement();

private:
    QString m_path;
    struct Cursor;
    std::unique_ptr<Cursor> m_cursor;
};

} // namespace plova
