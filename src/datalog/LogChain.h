#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <span>

namespace plova {

class SqliteDb;

// A table whose rows the chain covers: its row number (never reused, so a
// row removed leaves a hole the chain still names) and the columns hashed,
// in order. A further table joins the chain by one more entry in
// chainedTables().
struct ChainedTable
{
    const char *name;
    const char *key;
    const char *columns;  // comma-separated, as in a SELECT
    const char *singular; // how the verdict counts its rows ("reading")
    const char *plural;
};

// The tables the chain covers, in the order a verdict counts them.
std::span<const ChainedTable> chainedTables();
const ChainedTable &readingsTable();
const ChainedTable &alarmEventsTable();
const ChainedTable &auditTable();

// Tamper evidence beside the data log's tables: table LogChain holds links
// in the order written, each over a block of rows this program wrote (their
// numbers and digests of their values as stored, in Rows) and the SHA-256 of
// the link before it. A chain begins with one start link per table that
// records the highest row number used so far: rows at or below it were there
// before (not covered). A table chained later than the chain began (one
// added since) starts with a start link of its own where it joins.
//
// Links are written inside a write transaction, from the last link as
// stored, so two programs appending to one data log extend one chain.
class LogChain
{
public:
    explicit LogChain(const SqliteDb &db);
    ~LogChain();
    LogChain(const LogChain &) = delete;
    LogChain &operator=(const LogChain &) = delete;

    // Inside a write transaction: links rows rowNos of table, written by
    // this connection, starting the chain first if it has none. False when
    // a statement fails (the connection's lastError() says why) or a row is
    // gone; the caller rolls back.
    bool link(const ChainedTable &table, std::span<const qint64> rowNos);

    // Why a chain starts from an empty set of links: a new data log, or
    // one emptied by Clear (the verdict says so).
    enum class Start { Created, Cleared };
    // Inside a write transaction: drops every link and starts the chain
    // afresh.
    static bool startAfresh(const SqliteDb &db, Start why);

    static const char *createTableStatement();

private:
    struct Statements;
    bool prepare();
    bool linkPrepared(const ChainedTable &table, std::span<const qint64> rowNos);

    const SqliteDb &m_db;
    std::unique_ptr<Statements> m_statements;
};

// What the chain says of a data log.
struct ChainVerdict
{
    enum class Outcome {
        Intact,
        Changed,  // a row's values differ from its link
        Inserted, // a row the chain has no link for
        Removed,  // a row the chain links is gone
        Broken,   // the chain's own links were altered
        Unreadable,
    };
    Outcome outcome = Outcome::Unreadable;
    QString table;            // the row named, for Changed, Inserted and Removed
    QString key;              // its table's row number column
    qint64 rowNo = 0;         // its row number; for Broken, the link's Seq
    QList<qint64> covered;    // per chainedTables() entry: rows linked and intact
    QList<qint64> notCovered; // per entry: rows from before the chain or with no chain at all
    QString since;            // when the chain started, with its offset
    QString startReason;      // why it started ("created", "cleared")
    QString error;            // for Unreadable

    bool intact() const { return outcome == Outcome::Intact; }
    // One line for a person: "intact: 12 readings, 3 alarm events since ..."
    // or the first row changed, inserted or removed.
    QString text() const;
};

// Walks the chain of the data log at path over a read-only connection.
ChainVerdict verifyChain(const QString &path);

// The latest link of the chain of the data log at path (a SHA-256 as
// hexadecimal text), read over a read-only connection; empty when the log
// has no chain or cannot be read.
QByteArray latestChainLink(const QString &path);

} // namespace plova
