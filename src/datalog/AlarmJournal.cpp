/*
 * Keeps the AlarmEvent table of a data log file. createTableIfMissing adds the table, its Comment
 * column or its index to a file that already exists. record queues an event, and writeWaiting
 * drains the queue through a Writer, which holds one read-write connection, a prepared INSERT and
 * a LogChain. Each event's row and its chain link commit in one transaction. A failed event stays
 * queued in order, and the oldest is dropped past kMaxWaiting; a lock keeps the connection and
 * sets the busy flag, while any other failure discards it so the next try reopens the file.
 * queryAlarmEvents reads rows back newest first over its own read-only connection.
 */
#include "datalog/AlarmJournal.h"

#include "datalog/LogChain.h"
#include "datalog/SqliteDb.h"

#include <QFileInfo>

#include <optional>

namespace plova {

namespace {

// EventMs (milliseconds since the epoch) orders and selects by time whatever
// offsets the EventTime texts carry.
const char *const kCreateTable = "CREATE TABLE IF NOT EXISTS AlarmEvent ("
                                 " EventNo INTEGER PRIMARY KEY AUTOINCREMENT,"
                                 " EventTime VARCHAR(32),"
                                 " EventMs INTEGER,"
                                 " RFIDUid VARCHAR(30),"
                                 " RFIDName VARCHAR(50),"
                                 " Kind VARCHAR(20),"
                                 " Quantity VARCHAR(12),"
                                 " Bound VARCHAR(8),"
                                 " Value REAL,"
                                 " LimitValue REAL,"
                                 " Operator VARCHAR(64),"
                                 " Detail VARCHAR(200) DEFAULT '',"
                                 " Comment VARCHAR(500) DEFAULT '' )";
// Journals from before acknowledgements had comments.
const char *const kAddComment = "ALTER TABLE AlarmEvent ADD COLUMN Comment VARCHAR(500) DEFAULT ''";

bool hasCommentColumn(const SqliteDb &db)
{
    SqliteStatement query(db, "SELECT 1 FROM pragma_table_info('AlarmEvent') WHERE name = 'Comment'");
    return query.step() == SQLITE_ROW;
}
const char *const kCreateIndex = "CREATE INDEX IF NOT EXISTS AlarmEventUidTime ON AlarmEvent (RFIDUid, EventMs)";

// A missing value is stored as NULL rather than 0, so reading back through numberOrNone tells the
// two apart.
void bindOptional(SqliteStatement &statement, int index, const std::optional<double> &value)
{
    if (value)
        statement.bind(index, *value);
    else
        statement.bindNull(index);
}

std::optional<double> numberOrNone(const QString &text)
{
    if (text.isNull())
        return std::nullopt;
    return text.toDouble();
}

} // namespace

struct AlarmJournal::Writer
{
    explicit Writer(const QString &path)
        : db(path, SqliteDb::Mode::ReadWrite),
          chain(db)
    {
    }

    // Fails when the INSERT cannot be prepared, as on a file without the table, or when the writer
    // settings cannot be applied; openWriter then discards the whole Writer.
    bool open()
    {
        // A lock another program holds is never waited for.
        if (!db.setBusyTimeout(0))
            return false;
        insert.emplace(db,
                       "INSERT INTO AlarmEvent (EventTime, EventMs, RFIDUid, RFIDName, Kind, Quantity, Bound,"
                       " Value, LimitValue, Operator, Detail, Comment) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        return insert->isValid() && db.applyWriterSettings();
    }

    bool write(const AlarmEvent &event);

    // Declaration order matters: the statement goes before its connection.
    SqliteDb db;
    LogChain chain;
    std::optional<SqliteStatement> insert;
    SqliteError failure; // of the last write that failed
};

AlarmJournal::AlarmJournal(QString dataLogPath)
    : m_path(std::move(dataLogPath))
{
}

AlarmJournal::~AlarmJournal() = default;

// Worked case: an old journal without Comment fails present(), so once the wait is set the probe
// SELECT succeeds and ALTER adds the column; the IF NOT EXISTS statements then add only what is
// still missing.
bool AlarmJournal::createTableIfMissing(const QString &dataLogPath)
{
    if (!QFileInfo(dataLogPath).isFile())
        return false;
    const SqliteDb db(dataLogPath, SqliteDb::Mode::ReadWrite);
    const auto present = [&db] { return db.exec("SELECT EventNo FROM AlarmEvent LIMIT 0") && hasCommentColumn(db); };
    // A table already there needs no lock: another program writing the data
    // log (a second plova-monitor) is no reason to report the journal.
    if (present())
        return true;
    // Programs starting together each try to add it; the lock is theirs
    // for a moment only.
    if (!db.setBusyTimeout(kCreateWaitMs))
        return false;
    // Only an existing table gets the ALTER; on a file without the table, CREATE TABLE makes it
    // with Comment already in place.
    if (db.exec("SELECT EventNo FROM AlarmEvent LIMIT 0"))
        db.exec(kAddComment);
    db.exec(kCreateTable);
    db.exec(kCreateIndex);
    // The answer comes from the file, not from the exec results, so a table another program added
    // first still counts as success.
    return present();
}

bool AlarmJournal::record(AlarmEvent event)
{
    // With the queue full the oldest event goes and the newest is kept: with kMaxWaiting at 1000,
    // the 1001st waiting event pushes out the first.
    if (m_waiting.size() >= kMaxWaiting)
        m_waiting.removeFirst();
    m_waiting.append(std::move(event));
    return writeWaiting();
}

bool AlarmJournal::openWriter()
{
    if (m_writer)
        return true;
    if (!QFileInfo(m_path).isFile())
        return false;
    auto writer = std::make_unique<Writer>(m_path);
    // Opening failed before any write, so the busy flag from an earlier write no longer applies.
    if (!writer->open()) {
        m_busy = false;
        return false;
    }
    m_writer = std::move(writer);
    return true;
}

bool AlarmJournal::writeWaiting()
{
    if (m_waiting.isEmpty())
        return true;
    if (!openWriter())
        return false;
    while (!m_waiting.isEmpty()) {
        // The front event is removed only after its commit, so a failed event stays first and the
        // order holds for the next try.
        if (!m_writer->write(m_waiting.front())) {
            m_busy = m_writer->failure.isLock();
            // A table dropped or a file replaced behind our back: the next
            // try opens a fresh connection; a lock keeps this one.
            if (!m_busy)
                m_writer.reset();
            return false;
        }
        m_waiting.removeFirst();
    }
    m_busy = false;
    return true;
}

// All twelve columns are bound before the transaction. BEGIN IMMEDIATE takes the write lock at
// once, and with the zero busy timeout a held lock fails there, with failure set, before any row
// is inserted.
bool AlarmJournal::Writer::write(const AlarmEvent &event)
{
    insert->bindText(1, isoTimeWithOffset(event.time));
    insert->bind(2, event.time.toMSecsSinceEpoch());
    insert->bindText(3, event.uid);
    insert->bindText(4, event.name);
    insert->bindText(5, alarmKindText(event.kind));
    insert->bindText(6, alarmQuantityText(event.quantity));
    insert->bindText(7, alarmBoundText(event.bound));
    bindOptional(*insert, 8, event.value);
    bindOptional(*insert, 9, event.limit);
    insert->bindText(10, event.operatorName);
    insert->bindText(11, event.detail);
    insert->bindText(12, event.comment);
    // The row and its link together or not at all.
    if (!db.exec("BEGIN IMMEDIATE")) {
        failure = db.lastError();
        return false;
    }
    if (insert->run()) {
        // The AUTOINCREMENT EventNo of the row just inserted, handed to the chain as a list of
        // one, so the link covers exactly this row.
        const qint64 rowNo = sqlite3_last_insert_rowid(db.handle());
        if (chain.link(alarmEventsTable(), {&rowNo, 1}) && db.exec("COMMIT"))
            return true;
    }
    // The error is taken before ROLLBACK, so the cause kept is the failing insert, link or commit
    // rather than the rollback.
    const SqliteError error = db.lastError();
    db.exec("ROLLBACK");
    failure = error;
    return false;
}

// A connection is opened and its busy timeout raised only when events wait and waitMs is positive,
// so a lock held briefly by another program can end; after that single try the writer is dropped
// and whatever is left stays queued.
void AlarmJournal::close(int waitMs)
{
    if (!m_waiting.isEmpty() && waitMs > 0 && openWriter() && m_writer->db.setBusyTimeout(waitMs))
        writeWaiting();
    m_writer.reset();
}

void AlarmJournal::setPath(const QString &dataLogPath)
{
    close();
    // Events queued for the old file are discarded when the path changes; the same path keeps them
    // for the next connection.
    if (dataLogPath != m_path)
        m_waiting.clear();
    m_path = dataLogPath;
}

// A TEMP view named AlarmEvent shadows main.AlarmEvent for unqualified names on this connection
// only and adds an empty Comment, so the same SELECT reads old journals; the file itself is not
// changed.
void showOlderJournalWithComments(const SqliteDb &db)
{
    if (db.exec("SELECT EventNo FROM AlarmEvent LIMIT 0") && !hasCommentColumn(db))
        db.exec("CREATE TEMP VIEW AlarmEvent AS SELECT *, '' AS Comment FROM main.AlarmEvent");
}

QString alarmEventColumns()
{
    return QStringLiteral("EventNo, EventTime, EventMs, RFIDUid, RFIDName, Kind, Quantity, Bound, Value, LimitValue,"
                          " Operator, Detail, Comment");
}

// Missing or bad texts fall back: value() gives an empty text past the list's end, a time that is
// not ISO text comes from the milliseconds column, and unknown kind, quantity or bound texts
// become Raised and None.
AlarmEvent alarmEventFromColumns(const QStringList &texts)
{
    AlarmEvent event;
    event.number = texts.value(0).toLongLong();
    event.time = QDateTime::fromString(texts.value(1), Qt::ISODate);
    if (!event.time.isValid())
        event.time = QDateTime::fromMSecsSinceEpoch(texts.value(2).toLongLong());
    event.uid = texts.value(3);
    event.name = texts.value(4);
    event.kind = alarmKindFromText(texts.value(5)).value_or(AlarmKind::Raised);
    event.quantity = alarmQuantityFromText(texts.value(6)).value_or(AlarmQuantity::None);
    event.bound = alarmBoundFromText(texts.value(7)).value_or(AlarmBound::None);
    event.value = numberOrNone(texts.value(8));
    event.limit = numberOrNone(texts.value(9));
    event.operatorName = texts.value(10);
    event.detail = texts.value(11);
    event.comment = texts.value(12);
    return event;
}

QList<AlarmEvent> queryAlarmEvents(const QString &dataLogPath, const AlarmQuery &request)
{
    QList<AlarmEvent> events;
    if (!QFileInfo(dataLogPath).isFile())
        return events;
    const SqliteDb db(dataLogPath, SqliteDb::Mode::ReadOnly);
    showOlderJournalWithComments(db);
    QString statement = QStringLiteral("SELECT ") + alarmEventColumns()
                        + QStringLiteral(" FROM AlarmEvent WHERE EventMs >= :from AND EventMs <= :to");
    if (!request.uid.isEmpty())
        statement += QStringLiteral(" AND RFIDUid = :uid");
    statement += QStringLiteral(" ORDER BY EventMs DESC, EventNo DESC");
    SqliteStatement query(db, statement);
    // A statement that cannot be prepared, as when the table is missing, gives an empty list.
    if (!query.isValid())
        return events;
    query.bind(":from", request.from.toMSecsSinceEpoch());
    query.bind(":to", request.to.toMSecsSinceEpoch());
    if (!request.uid.isEmpty())
        query.bind(":uid", request.uid.toUtf8());
    const int columns = query.columnCount();
    while (query.step() == SQLITE_ROW) {
        QStringList texts;
        for (int column = 0; column < columns; ++column) {
            const QByteArray text = query.valueText(column);
            // A NULL column becomes a null QString, which numberOrNone turns into no value, while
            // an empty text stays empty.
            texts << (text.isNull() ? QString() : QString::fromUtf8(text));
        }
        events.append(alarmEventFromColumns(texts));
    }
    return events;
}

} // namespace plova
