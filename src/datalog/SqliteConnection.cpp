
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>
#include <atomic>

namespace plova {

namespace {

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("plova-sqlite-%1").arg(++counter);
}

// A file: URI, so that the open mode is part of the name and a missing file
// is never created behind a reader's or an appender's back.
QString uriFor(const QString &path, SqliteConnection::Mode mode)
{
    const char *modeText = mode == SqliteConnection::Mode::ReadOnly    ? "ro"
                           : mode == SqliteConnection::Mode::ReadWrite ? "rw"
                                                                       : "rwc";
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=") + QLatin1String(modeText);
}

} // namespace

SqliteConnection::SqliteConnection(const QString &path, Mode mode)
    : m_name(nextConnectionName())
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    QString options = QStringLiteral("QSQLITE_OPEN_URI");
    if (mode == Mode::ReadOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    db.setDatabaseName(uriFor(path, mode));
    db.open();
}

SqliteConnection::~SqliteConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool SqliteConnection::isOpen() const { return database().isOpen(); }

QSqlDatabase SqliteConnection::database() const { return QSqlDatabase::database(m_name, false); }

sqlite3 *SqliteConnection::handle() const
{
    if (!isOpen())
        return nullptr;
    // Qt's QSQLITE plugin on this platform uses the system libsqlite3, the
    // same library linked here, so the handle is valid for its calls.
    const QVariant handle = database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

bool SqliteConnection::exec(const QString &statement) const
{
    if (!isOpen())
        return false;
    QSqlQuery query(database());
    return query.exec(statement);
}

bool SqliteConnection::applyWriterSettings() const
{
    if (!isOpen())
        return false;
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next()
        || query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return false;
    query.finish();
    return query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"))
           && query.exec(QStringLiteral("PRAGMA journal_size_limit=4194304"));
}

bool isLockError(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == 5 || code == 6;
}

} // namespace plova
