#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlError;
struct sqlite3;

namespace plova {

// One QSQLITE connection under a name of its own, closed and removed when it
// goes out of scope. Queries on it must be destroyed before it is.
class SqliteConnection
{
public:
    enum class Mode {
        ReadOnly,  // never writes, never creates the file
        ReadWrite, // never creates the file
        Create,    // creates the file when it is missing
    };

    SqliteConnection(const QString &path, Mode mode);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    bool isOpen() const;
    QSqlDatabase database() const;
    // The connection's own sqlite3 handle, for reads that skip Qt SQL; null
    // when it is not open.
    sqlite3 *handle() const;
    // Runs one statement without parameters; false when it fails.
    bool exec(const QString &statement) const;
    // The write-ahead log settings every writer of the data log uses.
    bool applyWriterSettings() const;

private:
    QString m_name;
};

// SQLITE_BUSY or SQLITE_LOCKED, with any extended code: another connection
// holds the lock.
bool isLockError(const QSqlError &error);

} // namespace plova
