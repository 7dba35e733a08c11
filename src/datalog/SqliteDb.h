#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <sqlite3.h>

namespace plova {

// Why a call on a connection failed: SQLite's extended result code and its
// message.
struct SqliteError
{
    int code = SQLITE_OK;
    QString text;

    // SQLITE_BUSY or SQLITE_LOCKED, with any extended code: another
    // connection holds the lock.
    bool isLock() const
    {
        const int primary = code & 0xff;
        return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    }
};

// A connection to an SQLite file over its C API, closed when it goes out of
// scope; every access to the data log goes through it and SqliteStatement.
// The C API hands the values over as SQLite keeps them: a layer that wraps
// every one in a QVariant holding a fresh QString costs several times what
// SQLite itself needs on a range of a million rows.
class SqliteDb
{
public:
    enum class Mode {
        ReadOnly,  // never writes, never creates the file
        ReadWrite, // never creates the file
        Create,    // creates the file when it is missing
    };

    SqliteDb(const QString &path, Mode mode);
    ~SqliteDb();
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }
    // Runs statements without parameters; false when one fails.
    bool exec(const char *sql) const;
    bool exec(const QString &sql) const { return exec(sql.toUtf8().constData()); }
    // How long a call waits for another connection's lock before it fails.
    bool setBusyTimeout(int ms) const;
    // The write-ahead log settings every writer of the data log uses.
    bool applyWriterSettings() const;
    // The error of the last call that failed on this connection, or why it
    // did not open.
    SqliteError lastError() const;

private:
    sqlite3 *m_db = nullptr;
    SqliteError m_openError;
};

// One prepared statement, finalized when it goes out of scope.
class SqliteStatement
{
public:
    SqliteStatement(const SqliteDb &db, const char *sql);
    SqliteStatement(sqlite3 *db, const char *sql);
    SqliteStatement(const SqliteDb &db, const QByteArray &sql)
        : SqliteStatement(db.handle(), sql.constData())
    {
    }
    SqliteStatement(const SqliteDb &db, const QString &sql)
        : SqliteStatement(db, sql.toUtf8())
    {
    }
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isValid() const { return m_statement != nullptr; }
    sqlite3_stmt *get() const { return m_statement; }

    // Binds by position (1-based) or by name; texts are copied.
    void bind(int index, QByteArrayView text);
    void bind(int index, qint64 value);
    void bind(int index, double value);
    void bindNull(int index);
    // A null string binds NULL, an empty one ''.
    void bindText(int index, const QString &text);
    void bind(const char *name, QByteArrayView text);
    void bind(const char *name, qint64 value);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    bool stepDone() { return step() == SQLITE_DONE; }
    // Runs the statement once, then resets it and clears its bindings; false
    // when it failed (the connection's lastError() still says why).
    bool run();
    void reset();

    QByteArrayView text(int column) const;
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }
    int type(int column) const { return sqlite3_column_type(m_statement, column); }
    int columnCount() const { return sqlite3_column_count(m_statement); }
    // A value as text in UTF-8: null for a null, numbers in their shortest
    // form that reads back the same, an empty text as empty but not null.
    QByteArray valueText(int column) const;

private:
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace plova
