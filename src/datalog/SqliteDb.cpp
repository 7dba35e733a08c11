/*
 * Opens a data log file through the SQLite C API and wraps the statements run on it. SqliteDb owns
 * the connection and SqliteStatement one statement prepared on it; each frees its handle in its
 * destructor. Statements bind, step and read columns straight from SQLite's own buffers, so the
 * statements should be finalized before the connection closes.
 */
#include "datalog/SqliteDb.h"

#include <QUrl>

namespace plova {

namespace {

// Readers and the appender share the file; a write of the other side holds
// the lock only for a moment.
constexpr int kBusyTimeoutMs = 5000;

} // namespace

SqliteDb::SqliteDb(const QString &path, Mode mode)
{
    // A file: URI with the mode in it, so a missing file is never created.
    const QByteArray uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8()
                           + (mode == Mode::ReadOnly ? "?mode=ro" : "?mode=rw");
    const int flags = SQLITE_OPEN_URI | (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here and m_db
    // left null, which isOpen() and exec() read as not open.
    if (sqlite3_open_v2(uri.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // Waits up to 5 s for another connection's lock instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

SqliteDb::~SqliteDb() { sqlite3_close(m_db); }

bool SqliteDb::exec(const char *sql) const
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

SqliteStatement::SqliteStatement(const SqliteDb &db, const char *sql)
    : SqliteStatement(db.handle(), sql)
{
}

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql)
{
    // With a null connection nothing is prepared and m_statement stays null, so step() returns
    // SQLITE_MISUSE.
    if (db && sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_statement); }

void SqliteStatement::bind(int index, QByteArrayView text)
{
    // A null view binds '' rather than NULL; SQLITE_TRANSIENT makes SQLite copy the bytes, so the
    // caller's buffer need not outlive the call.
    sqlite3_bind_text(m_statement, index, text.data() ? text.data() : "", int(text.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bind(int index, qint64 value) { sqlite3_bind_int64(m_statement, index, value); }

void SqliteStatement::bind(const char *name, QByteArrayView text)
{
    // An unknown name gives index 0, which SQLite rejects with SQLITE_RANGE, leaving the parameter
    // unbound.
    bind(sqlite3_bind_parameter_index(m_statement, name), text);
}

void SqliteStatement::bind(const char *name, qint64 value)
{
    bind(sqlite3_bind_parameter_index(m_statement, name), value);
}

int SqliteStatement::step() { return m_statement ? sqlite3_step(m_statement) : SQLITE_MISUSE; }

void SqliteStatement::reset()
{
    // Keeps the prepared statement for another run; clearing the bindings sets every parameter
    // back to NULL so nothing from the last run carries over.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

QByteArrayView SqliteStatement::text(int column) const
{
    // The view points into SQLite's buffer and holds only until the next step, reset or finalize;
    // a NULL value gives a null view.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(m_statement, column)) : QByteArrayView();
}

} // namespace plova
