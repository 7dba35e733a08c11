#include "datalog/SqliteDb.h"

#include <QLocale>
#include <QUrl>

namespace plova {

namespace {

// Readers and the appender share the file; a write of the other side holds
// the lock only for a moment.
constexpr int kBusyTimeoutMs = 5000;

const char *uriMode(SqliteDb::Mode mode)
{
    switch (mode) {
    case SqliteDb::Mode::ReadOnly:
        return "?mode=ro";
    case SqliteDb::Mode::ReadWrite:
        return "?mode=rw";
    case SqliteDb::Mode::Create:
        break;
    }
    return "?mode=rwc";
}

SqliteError errorOf(sqlite3 *db) { return {sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db))}; }

} // namespace

SqliteDb::SqliteDb(const QString &path, Mode mode)
{
    // A file: URI with the mode in it, so a missing file is never created
    // behind a reader's or an appender's back.
    const QByteArray uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + uriMode(mode);
    const int flags =
        SQLITE_OPEN_URI | (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(uri.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        m_openError = m_db ? errorOf(m_db) : SqliteError{SQLITE_NOMEM, QStringLiteral("out of memory")};
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

SqliteDb::~SqliteDb() { sqlite3_close(m_db); }

bool SqliteDb::exec(const char *sql) const
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqliteDb::setBusyTimeout(int ms) const { return m_db && sqlite3_busy_timeout(m_db, ms) == SQLITE_OK; }

bool SqliteDb::applyWriterSettings() const
{
    SqliteStatement mode(*this, "PRAGMA journal_mode=WAL");
    const bool wal = mode.step() == SQLITE_ROW && mode.text(0).compare("wal", Qt::CaseInsensitive) == 0;
    mode.reset();
    return wal && exec("PRAGMA synchronous=NORMAL") && exec("PRAGMA journal_size_limit=4194304");
}

SqliteError SqliteDb::lastError() const { return m_db ? errorOf(m_db) : m_openError; }

SqliteStatement::SqliteStatement(const SqliteDb &db, const char *sql)
    : SqliteStatement(db.handle(), sql)
{
}

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql)
{
    if (db && sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_statement); }

void SqliteStatement::bind(int index, QByteArrayView text)
{
    sqlite3_bind_text(m_statement, index, text.data() ? text.data() : "", int(text.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bind(int index, qint64 value) { sqlite3_bind_int64(m_statement, index, value); }

void SqliteStatement::bind(int index, double value) { sqlite3_bind_double(m_statement, index, value); }

void SqliteStatement::bindNull(int index) { sqlite3_bind_null(m_statement, index); }

void SqliteStatement::bindText(int index, const QString &text)
{
    if (text.isNull())
        bindNull(index);
    else
        bind(index, text.toUtf8());
}

void SqliteStatement::bind(const char *name, QByteArrayView text)
{
    bind(sqlite3_bind_parameter_index(m_statement, name), text);
}

void SqliteStatement::bind(const char *name, qint64 value)
{
    bind(sqlite3_bind_parameter_index(m_statement, name), value);
}

int SqliteStatement::step() { return m_statement ? sqlite3_step(m_statement) : SQLITE_MISUSE; }

bool SqliteStatement::run()
{
    const int result = step();
    reset();
    return result == SQLITE_DONE || result == SQLITE_ROW;
}

void SqliteStatement::reset()
{
    // sqlite3_clear_bindings, unlike sqlite3_reset, takes no null statement.
    if (!m_statement)
        return;
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

QByteArrayView SqliteStatement::text(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(m_statement, column)) : QByteArrayView();
}

QByteArray SqliteStatement::valueText(int column) const
{
    switch (type(column)) {
    case SQLITE_NULL:
        return QByteArray();
    case SQLITE_INTEGER:
        return QByteArray::number(integer(column));
    case SQLITE_FLOAT:
        return QByteArray::number(real(column), 'g', QLocale::FloatingPointShortest);
    default: {
        const QByteArrayView bytes = text(column);
        return bytes.isEmpty() ? QByteArray("") : bytes.toByteArray();
    }
    }
}

} // namespace plova
