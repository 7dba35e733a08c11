/*
 * Keeps outgoing mail in the MailQueue table of the data log's SQLite file, so messages outlive
 * restarts and can be shared by several processes. add() inserts a row. claimNext() picks and
 * claims the first due row inside one immediate transaction. The sender then ends the claim with
 * markSent(), markFailed(), markGivenUp() or release(); all but markSent() leave the row waiting
 * only if failed or released. nextDueMs() tells the caller when to look again, and status() reads
 * a row back.
 */
#include "mail/MailQueue.h"

#include <QSet>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace plova {

namespace {

// The UNIQUE Topic column is what makes add()'s INSERT OR IGNORE skip a second message with a
// topic already stored.
const char *const kCreateTable = "CREATE TABLE IF NOT EXISTS MailQueue ("
                                 " MailNo INTEGER PRIMARY KEY AUTOINCREMENT,"
                                 " Recipients TEXT NOT NULL,"
                                 " Subject TEXT NOT NULL,"
                                 " Body TEXT NOT NULL,"
                                 " CreatedMs INTEGER NOT NULL,"
                                 " DueMs INTEGER NOT NULL,"
                                 " Attempts INTEGER NOT NULL DEFAULT 0,"
                                 " State TEXT NOT NULL DEFAULT 'waiting',"
                                 " LastError TEXT,"
                                 " ClaimPid INTEGER,"
                                 " ClaimUntilMs INTEGER,"
                                 " DoneMs INTEGER,"
                                 " Topic TEXT UNIQUE)";
// Serves the lookups by State and DueMs in claimNext() and nextDueMs().
const char *const kCreateIndex = "CREATE INDEX IF NOT EXISTS MailQueueWaiting ON MailQueue (State, DueMs)";

// The positions match the State enum (Waiting, Sent, GivenUp); status() maps the text back by
// index.
const char *const kStateTexts[] = {"waiting", "sent", "given up"};

// A waiting busy lock on this thread costs no reading: the loop writes on
// connections of its own.
constexpr int kBusyWaitMs = 5000;

QString columnText(const SqliteStatement &statement, int column)
{
    const QByteArrayView text = statement.text(column);
    return QString::fromUtf8(text.data(), text.size());
}

// Signal 0 only checks the process. EPERM means it exists under another user, so it counts as
// alive. A pid of 0 or below would address process groups, so it is not alive.
bool isAlive(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

// BEGIN IMMEDIATE takes the write lock before the SELECT, so two processes cannot both pick and
// claim the same row. The destructor rolls back unless commit() succeeded.
class Transaction
{
public:
    explicit Transaction(const SqliteDb &db)
        : m_db(db),
          m_begun(db.exec("BEGIN IMMEDIATE"))
    {
    }
    ~Transaction()
    {
        if (m_begun)
            m_db.exec("ROLLBACK");
    }
    bool begun() const { return m_begun; }
    bool commit()
    {
        // If COMMIT fails, m_begun stays true and the destructor rolls back.
        m_begun = !m_db.exec("COMMIT");
        return !m_begun;
    }

private:
    const SqliteDb &m_db;
    bool m_begun;
};

} // namespace

MailQueue::MailQueue(const QString &dataLogPath)
    : m_db(dataLogPath, SqliteDb::Mode::ReadWrite)
{
    // FULL: a message marked sent stays marked even if the machine stops the
    // moment after, or it would go twice.
    m_open = m_db.isOpen() && m_db.setBusyTimeout(kBusyWaitMs) && m_db.applyWriterSettings()
             && m_db.exec("PRAGMA synchronous=FULL") && m_db.exec(kCreateTable) && m_db.exec(kCreateIndex);
}

MailQueue::~MailQueue() = default;

qint64 MailQueue::add(const QStringList &recipients, const QString &subject, const QString &body, qint64 createdMs,
                      qint64 dueMs, const QString &topic)
{
    SqliteStatement insert(m_db, "INSERT OR IGNORE INTO MailQueue (Recipients, Subject, Body, CreatedMs, DueMs, Topic)"
                                 " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.bindText(1, recipients.join(QLatin1Char(';')));
    insert.bindText(2, subject);
    insert.bindText(3, body);
    insert.bind(4, createdMs);
    insert.bind(5, dueMs);
    insert.bindText(6, topic);
    // A duplicate topic is ignored and changes no row, so 0 is returned; reading last_insert_rowid
    // then would give an older row's number.
    return insert.run() && sqlite3_changes(m_db.handle()) == 1 ? sqlite3_last_insert_rowid(m_db.handle()) : 0;
}

bool MailQueue::rewrite(qint64 number, const QString &subject, const QString &body)
{
    // Matches only a message that was never tried or claimed; a changes count of 1 tells whether
    // it did.
    SqliteStatement update(m_db, "UPDATE MailQueue SET Subject = ?2, Body = ?3 WHERE MailNo = ?1"
                                 " AND State = 'waiting' AND Attempts = 0 AND ClaimPid IS NULL");
    update.bind(1, number);
    update.bindText(2, subject);
    update.bindText(3, body);
    return update.run() && sqlite3_changes(m_db.handle()) == 1;
}

std::optional<QueuedMail> MailQueue::claimNext(qint64 nowMs)
{
    Transaction transaction(m_db);
    if (!transaction.begun())
        return std::nullopt;
    SqliteStatement due(m_db, "SELECT MailNo, Recipients, Subject, Body, CreatedMs, Attempts, ClaimPid, ClaimUntilMs"
                              " FROM MailQueue WHERE State = 'waiting' AND DueMs <= ?1 ORDER BY DueMs, MailNo");
    due.bind(1, nowMs);
    const qint64 ownPid = ::getpid();
    std::optional<QueuedMail> mail;
    // Rows are scanned in DueMs, then MailNo order. A row is skipped only while another live
    // process holds it and its ClaimUntilMs is still ahead. For example, a claim by a dead
    // process, or one whose time has passed, is taken over.
    while (!mail && due.step() == SQLITE_ROW) {
        const bool claimed = due.type(6) != SQLITE_NULL;
        const qint64 pid = due.integer(6);
        // This process sends on one thread only, so a claim under its own
        // number is left from an earlier process that had it.
        if (claimed && pid != ownPid && isAlive(pid) && due.integer(7) > nowMs)
            continue;
        mail = QueuedMail{due.integer(0),     columnText(due, 1).split(QLatin1Char(';'), Qt::SkipEmptyParts),
                          columnText(due, 2), columnText(due, 3),
                          due.integer(4),     int(due.integer(5))};
    }
    if (!mail)
        return std::nullopt;
    // Ends the SELECT before the UPDATE runs on the same connection.
    due.reset();
    SqliteStatement claim(m_db, "UPDATE MailQueue SET ClaimPid = ?2, ClaimUntilMs = ?3 WHERE MailNo = ?1");
    claim.bind(1, mail->number);
    claim.bind(2, ownPid);
    // The claim holds for kClaimMs (10 minutes) from nowMs; after that, another program may take
    // the message over.
    claim.bind(3, nowMs + kClaimMs);
    // On failure the Transaction destructor rolls back, so no half-made claim remains.
    if (!claim.run() || !transaction.commit())
        return std::nullopt;
    return mail;
}

bool MailQueue::markSent(qint64 number, qint64 nowMs) { return finish(number, kStateTexts[1], nowMs, QString()); }

bool MailQueue::markGivenUp(qint64 number, qint64 nowMs, const QString &error)
{
    return finish(number, kStateTexts[2], nowMs, error);
}

bool MailQueue::finish(qint64 number, const char *state, qint64 nowMs, const QString &error)
{
    // Clears the claim and overwrites LastError. Attempts grows by one only when an error text is
    // bound (?4 IS NOT NULL).
    SqliteStatement update(m_db, "UPDATE MailQueue SET State = ?2, DoneMs = ?3, LastError = ?4,"
                                 " Attempts = Attempts + (?4 IS NOT NULL), ClaimPid = NULL, ClaimUntilMs = NULL"
                                 " WHERE MailNo = ?1");
    update.bind(1, number);
    update.bind(2, QByteArrayView(state));
    update.bind(3, nowMs);
    update.bindText(4, error);
    return update.run();
}

bool MailQueue::release(qint64 number)
{
    SqliteStatement update(m_db, "UPDATE MailQueue SET ClaimPid = NULL, ClaimUntilMs = NULL WHERE MailNo = ?1");
    update.bind(1, number);
    return update.run();
}

bool MailQueue::keepRecipients(qint64 number, const QStringList &recipients)
{
    SqliteStatement update(m_db, "UPDATE MailQueue SET Recipients = ?2 WHERE MailNo = ?1");
    update.bind(1, number);
    // Uses the same ';' join that claimNext() splits again, skipping empty parts.
    update.bindText(2, recipients.join(QLatin1Char(';')));
    return update.run();
}

bool MailQueue::markFailed(qint64 number, qint64 dueMs, const QString &error)
{
    // State stays 'waiting' and the claim is cleared, so claimNext() offers the message again once
    // dueMs has passed.
    SqliteStatement update(m_db, "UPDATE MailQueue SET DueMs = ?2, LastError = ?3, Attempts = Attempts + 1,"
                                 " ClaimPid = NULL, ClaimUntilMs = NULL WHERE MailNo = ?1");
    update.bind(1, number);
    update.bind(2, dueMs);
    update.bindText(3, error);
    return update.run();
}

std::optional<qint64> MailQueue::nextDueMs() const
{
    // min() over no rows yields a NULL, which becomes nullopt.
    SqliteStatement first(m_db, "SELECT min(DueMs) FROM MailQueue WHERE State = 'waiting'");
    if (first.step() != SQLITE_ROW || first.type(0) == SQLITE_NULL)
        return std::nullopt;
    return first.integer(0);
}

std::optional<MailQueue::Status> MailQueue::status(qint64 number) const
{
    SqliteStatement row(m_db, "SELECT State, Attempts, LastError FROM MailQueue WHERE MailNo = ?1");
    row.bind(1, number);
    if (row.step() != SQLITE_ROW)
        return std::nullopt;
    Status status;
    const QString state = columnText(row, 0);
    // A State text not among the three leaves the default, Waiting.
    for (int i = 0; i < 3; ++i)
        if (state == QLatin1String(kStateTexts[i]))
            status.state = State(i);
    status.attempts = int(row.integer(1));
    status.lastError = columnText(row, 2);
    return status;
}

QString mailMessageId(const QueuedMail &mail, const QString &station)
{
    // For example, number 17, createdMs 5000 and station "lab" give "plova-17-5000@lab".
    return QStringLiteral("plova-%1-%2@%3").arg(mail.number).arg(mail.createdMs).arg(station);
}

} // namespace plova
