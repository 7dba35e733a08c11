#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <sqlite3.h>

namespace plova {

// A plain sqlite3 connection, for the summaries and the paged range reads
// that go through millions of rows: Qt SQL would wrap every value in a
// QVariant holding a fresh QString.
class SqliteDb
{
public:
    enum class Mode { ReadOnly, ReadWrite };

    SqliteDb(const QString &path, Mode mode);
    ~SqliteDb();
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }
    // Runs statements without parameters; false when one fails.
    bool exec(const char *sql) const;

private:
    sqlite3 *m_db = nullptr;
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
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isValid() const { return m_statement != nullptr; }
    sqlite3_stmt *get() const { return m_statement; }

    // Binds by position (1-based) or by name; texts are copied.
    void bind(int index, QByteArrayView text);
    void bind(int index, qint64 value);
    void bind(const char *name, QByteArrayView text);
    void bind(const char *name, qint64 value);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    bool stepDone() { return step() == SQLITE_DONE; }
    void reset();

    QByteArrayView text(int column) const;
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }
    int type(int column) const { return sqlite3_column_type(m_statement, column); }

private:
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace plova
