#include "DataLog.h"

#include "SqliteConnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

namespace plova {

namespace {

// With synchronous=NORMAL a commit reaches the log file but is synced only by
// a checkpoint; checkpointing every second bounds what a power cut can take.
constexpr int kCheckpointIntervalMs = 1000;

void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Empty, not null: the spare columns hold '' as their default does.
const QString &emptyText()
{
    static const QString empty = QStringLiteral("");
    return empty;
}

} // namespace

struct DataLog::Cursor
{
    explicit Cursor(const QString &path)
        : connection(path, SqliteConnection::Mode::ReadWrite),
          insert(connection.database()),
          checkpointQuery(connection.database())
    {
    }

    // Prepares before it sets anything, so a file without the table is left
    // byte for byte as it was.
    bool open()
    {
        if (!insert.prepare(QStringLiteral(
                "INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2, No3, No4, IOStatus)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")))
            return false;
        if (!checkpointQuery.prepare(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"))
            || !connection.applyWriterSettings())
            return false;
        sinceCheckpoint.start();
        timer.setInterval(kCheckpointIntervalMs);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (unsynced)
                checkpoint();
        });
        timer.start();
        return true;
    }

    void append(const LogRecord &record)
    {
        insert.bindValue(0, record.name);
        insert.bindValue(1, record.uid);
        insert.bindValue(2, record.date);
        insert.bindValue(3, record.time);
        insert.bindValue(4, numberText(record.temperature));
        insert.bindValue(5, numberText(record.humidity));
        insert.bindValue(6, emptyText());
        insert.bindValue(7, emptyText());
        insert.bindValue(8, record.kind);
        if (!insert.exec())
            return;
        unsynced = true;
        if (sinceCheckpoint.elapsed() >= kCheckpointIntervalMs)
            checkpoint();
    }

    void checkpoint()
    {
        checkpointQuery.exec();
        checkpointQuery.finish();
        unsynced = false;
        sinceCheckpoint.restart();
    }

    // Declaration order matters: the queries go before their connection.
    SqliteConnection connection;
    QSqlQuery insert;
    QSqlQuery checkpointQuery;
    QElapsedTimer sinceCheckpoint;
    QTimer timer;
    bool unsynced = false;
};

DataLog::DataLog(QString path)
    : m_path(std::move(path))
{
}

DataLog::~DataLog() { closeAppend(); }

bool DataLog::exists() const { return QFileInfo(m_path).isFile(); }

const QString &DataLog::createTableStatement()
{
    static const QString statement = QStringLiteral("CREATE TABLE RFIDIOData ("
                                                    " DataNo INTEGER PRIMARY KEY AUTOINCREMENT,"
                                                    " RFIDName VARCHAR(50),"
                                                    " RFIDUid VARCHAR(30),"
                                                    " IODate DATETIME,"
                                                    " IOTime VARCHAR(20),"
                                                    " No1 VARCHAR(20) DEFAULT '',"
                                                    " No2 VARCHAR(20) DEFAULT '',"
                                                    " No3 VARCHAR(20) DEFAULT '',"
                                                    " No4 VARCHAR(20) DEFAULT '',"
                                                    " IOStatus SMALLINT DEFAULT '0' )");
    return statement;
}

const QString &DataLog::createIndexStatement()
{
    static const QString statement =
        QStringLiteral("CREATE INDEX RFIDIODataUidTime ON RFIDIOData (RFIDUid, IODate, IOTime)");
    return statement;
}

void DataLog::createIfMissing()
{
    if (exists())
        return;
    const QString building = m_path + QStringLiteral(".new");
    removeDatabaseFiles(building);
    bool built = false;
    {
        SqliteConnection connection(building, SqliteConnection::Mode::Create);
        built = connection.applyWriterSettings() && connection.exec(QStringLiteral("BEGIN"))
                && connection.exec(createTableStatement()) && connection.exec(createIndexStatement())
                && connection.exec(QStringLiteral("COMMIT"));
    }
    // QFile::rename never replaces an existing file, so a file that appeared
    // meanwhile is kept as it is.
    if (!built || !QFile::rename(building, m_path))
        removeDatabaseFiles(building);
}

bool DataLog::openAppend()
{
    closeAppend();
    if (!exists())
        return true;
    auto cursor = std::make_unique<Cursor>(m_path);
    if (!cursor->open())
        return false;
    m_cursor = std::move(cursor);
    return true;
}

void DataLog::append(const LogRecord &record)
{
    if (m_cursor)
        m_cursor->append(record);
}

void DataLog::closeAppend() { m_cursor.reset(); }

bool DataLog::isAppendOpen() const { return m_cursor != nullptr; }

void DataLog::deleteAll()
{
    if (!exists())
        return;
    SqliteConnection connection(m_path, SqliteConnection::Mode::ReadWrite);
    QSqlQuery remove(connection.database());
    if (remove.prepare(QStringLiteral("DELETE FROM RFIDIOData")) && connection.applyWriterSettings())
        remove.exec();
}

QString DataLog::numberText(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    return QString::number(value, 'g', 15);
}

} // namespace plova
