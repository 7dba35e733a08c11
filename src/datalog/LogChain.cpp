#include "datalog/LogChain.h"

#include "datalog/AlarmEvent.h"
#include "datalog/AlarmJournal.h"
#include "datalog/SqliteDb.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace plova {

namespace {

const ChainedTable kTables[] = {
    {"RFIDIOData", "DataNo", "RFIDName, RFIDUid, IODate, IOTime, No1, No2, No3, No4, IOStatus", "reading", "readings"},
    {"AlarmEvent", "EventNo",
     // A comment joins the Detail so that rows linked before comments existed
     // keep their digests.
     "EventTime, EventMs, RFIDUid, RFIDName, Kind, Quantity, Bound, Value, LimitValue, Operator,"
     " CASE WHEN Comment <> '' THEN ifnull(Detail, '') || char(31) || Comment ELSE Detail END",
     "alarm event", "alarm events"},
    {"AuditTrail", "EntryNo", "EntryTime, EntryMs, Login, Program, What, Subject, OldValue, NewValue", "audit row",
     "audit rows"},
};

const char *const kReasonCreated = "created";
const char *const kReasonCleared = "cleared";

// The links are kept as hexadecimal text, readable in the sqlite3 shell.
const QByteArray kNoLink(64, '0');
constexpr qsizetype kDigestBytes = 8;
constexpr qsizetype kDigestChars = 2 * kDigestBytes;

// "12-75,80" from 12, 13, ..., 75, 80.
QByteArray runsText(std::span<const qint64> rowNos)
{
    QByteArray text;
    for (size_t i = 0; i < rowNos.size();) {
        size_t last = i;
        while (last + 1 < rowNos.size() && rowNos[last + 1] == rowNos[last] + 1)
            ++last;
        if (!text.isEmpty())
            text += ',';
        text += QByteArray::number(rowNos[i]);
        if (last > i)
            text += '-' + QByteArray::number(rowNos[last]);
        i = last + 1;
    }
    return text;
}

// The numbers of a link's Rows, or nothing when the text is not such a list.
std::optional<std::vector<qint64>> rowNosOf(const QByteArray &runs)
{
    std::vector<qint64> rowNos;
    for (const QByteArray &run : runs.split(',')) {
        const QList<QByteArray> ends = run.split('-');
        bool firstOk = false;
        bool lastOk = false;
        const qint64 first = ends.value(0).toLongLong(&firstOk);
        const qint64 last = ends.size() == 2 ? ends[1].toLongLong(&lastOk) : first;
        if (!firstOk || ends.size() > 2 || (ends.size() == 2 && !lastOk) || last < first || last - first > 1000000)
            return std::nullopt;
        for (qint64 rowNo = first; rowNo <= last; ++rowNo)
            rowNos.push_back(rowNo);
    }
    return rowNos;
}

void addNumber(QCryptographicHash &hash, qint64 value)
{
    char bytes[8];
    qToBigEndian(value, bytes);
    hash.addData(QByteArrayView(bytes, 8));
}

void addText(QCryptographicHash &hash, QByteArrayView text)
{
    addNumber(hash, text.size());
    hash.addData(text);
}

// Each value with its type, so 1, 1.0, '1' and NULL all hash apart.
void addColumns(QCryptographicHash &hash, const SqliteStatement &row)
{
    for (int column = 0; column < row.columnCount(); ++column) {
        const int type = row.type(column);
        const char tag = char('0' + type);
        hash.addData(QByteArrayView(&tag, 1));
        if (type == SQLITE_INTEGER) {
            addNumber(hash, row.integer(column));
        } else if (type == SQLITE_FLOAT) {
            const double value = row.real(column);
            qint64 bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            addNumber(hash, bits);
        } else if (type != SQLITE_NULL) {
            addText(hash, row.text(column));
        }
    }
}

// A row's own digest, kept in its link so a check names the very row that
// changed; 64 bits are plenty against a match made by hand, and keep the
// links at some 17 bytes a row.
QByteArray rowDigest(const ChainedTable &table, qint64 rowNo, const SqliteStatement &row)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addText(hash, table.name);
    addNumber(hash, rowNo);
    addColumns(hash, row);
    return hash.result().first(kDigestBytes).toHex();
}

// A link over a block of rows: the link before it and each row's number
// and digest, as kept in the link's Rows: the numbers as runs, then the
// digests in the same order ("12-75,80;<hex digests>").
QByteArray blockLink(QByteArrayView previous, const ChainedTable &table, QByteArrayView rows)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previous);
    addText(hash, table.name);
    addText(hash, rows);
    return hash.result().toHex();
}

QByteArray startLink(QByteArrayView previous, const QByteArray &table, qint64 mark, QByteArrayView startedAt,
                     QByteArrayView reason)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previous);
    addText(hash, "start");
    addText(hash, table);
    addNumber(hash, mark);
    addText(hash, startedAt);
    addText(hash, reason);
    return hash.result().toHex();
}

QByteArray rowQuery(const ChainedTable &table)
{
    return QByteArrayLiteral("SELECT ") + table.columns + " FROM " + table.name + " WHERE " + table.key + " = ?";
}

bool tableExists(const SqliteDb &db, const char *name)
{
    SqliteStatement query(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    query.bind(1, QByteArrayView(name));
    return query.step() == SQLITE_ROW;
}

// The highest row number the table has used: its AUTOINCREMENT counter,
// which a deletion leaves as it was, or else its highest row.
qint64 highestRowNo(const SqliteDb &db, const ChainedTable &table)
{
    if (!tableExists(db, table.name))
        return 0;
    qint64 highest = 0;
    if (tableExists(db, "sqlite_sequence")) {
        SqliteStatement sequence(db, "SELECT seq FROM sqlite_sequence WHERE name = ?");
        sequence.bind(1, QByteArrayView(table.name));
        if (sequence.step() == SQLITE_ROW)
            highest = sequence.integer(0);
    }
    SqliteStatement top(db, QByteArrayLiteral("SELECT max(") + table.key + ") FROM " + table.name);
    if (top.step() == SQLITE_ROW)
        highest = std::max(highest, top.integer(0));
    return highest;
}

// A row written in the transaction that starts the chain.
struct FirstRow
{
    const ChainedTable *table = nullptr;
    qint64 rowNo = 0;
};

// The start links of tables, numbered from seq on after the link previous.
bool writeStarts(const SqliteDb &db, std::span<const ChainedTable> tables, qint64 seq, QByteArray previous,
                 const QString &reason, FirstRow first)
{
    SqliteStatement insert(db, "INSERT INTO LogChain (Seq, TableName, RowNo, Link, StartedAt, Reason)"
                               " VALUES (?, ?, ?, ?, ?, ?)");
    if (!insert.isValid())
        return false;
    const QByteArray startedAt = isoTimeWithOffset(QDateTime::currentDateTime()).toUtf8();
    const QByteArray why = reason.toUtf8();
    for (const ChainedTable &table : tables) {
        const qint64 mark = &table == first.table ? first.rowNo - 1 : highestRowNo(db, table);
        previous = startLink(previous, table.name, mark, startedAt, why);
        insert.bind(1, seq++);
        insert.bind(2, QByteArrayView(table.name));
        insert.bind(3, mark);
        insert.bind(4, previous);
        insert.bind(5, startedAt);
        insert.bind(6, why);
        if (!insert.run())
            return false;
    }
    return true;
}

bool writeStart(const SqliteDb &db, const QString &reason, FirstRow first = {})
{
    return writeStarts(db, kTables, 1, kNoLink, reason, first);
}

struct TableState
{
    bool exists = false;
    std::optional<qint64> mark;
    std::vector<qint64> linked;
};

ChainVerdict fault(ChainVerdict verdict, ChainVerdict::Outcome outcome, const ChainedTable &table, qint64 rowNo)
{
    verdict.outcome = outcome;
    verdict.table = QString::fromLatin1(table.name);
    verdict.key = QString::fromLatin1(table.key);
    verdict.rowNo = rowNo;
    return verdict;
}

ChainVerdict broken(ChainVerdict verdict, qint64 seq)
{
    verdict.outcome = ChainVerdict::Outcome::Broken;
    verdict.table = QStringLiteral("LogChain");
    verdict.key = QStringLiteral("Seq");
    verdict.rowNo = seq;
    return verdict;
}

qsizetype tableIndex(QByteArrayView name)
{
    for (qsizetype i = 0; i < qsizetype(std::size(kTables)); ++i)
        if (name == QByteArrayView(kTables[i].name))
            return i;
    return -1;
}

QString counts(const QList<qint64> &numbers)
{
    QStringList parts;
    for (qsizetype i = 0; i < numbers.size(); ++i)
        parts << QStringLiteral("%1 %2")
                     .arg(numbers[i])
                     .arg(QLatin1String(numbers[i] == 1 ? kTables[i].singular : kTables[i].plural));
    return parts.join(QStringLiteral(", "));
}

// Follows the links in order, each from the one before as stored; stops at
// the first row changed or removed, or a link out of place.
std::optional<ChainVerdict> walkLinks(const SqliteDb &db, ChainVerdict &verdict, std::vector<TableState> &tables)
{
    SqliteStatement links(db, "SELECT Seq, TableName, RowNo, Link, StartedAt, Reason, Rows FROM LogChain ORDER BY Seq");
    if (!links.isValid())
        return std::nullopt;
    std::vector<std::optional<SqliteStatement>> rows(std::size(kTables));
    QByteArray previous = kNoLink;
    qint64 expectedSeq = 1;
    qsizetype starts = 0;
    while (links.step() == SQLITE_ROW) {
        const qint64 seq = links.integer(0);
        if (seq != expectedSeq)
            return broken(verdict, expectedSeq);
        const qsizetype index = tableIndex(links.text(1));
        const qint64 rowNo = links.integer(2);
        const QByteArrayView stored = links.text(3);
        if (index < 0)
            return broken(verdict, seq);
        const ChainedTable &table = kTables[index];
        TableState &state = tables[size_t(index)];
        if (links.type(4) != SQLITE_NULL) {
            // The start links come first, one per table in order.
            if (starts != index)
                return broken(verdict, seq);
            if (startLink(previous, table.name, rowNo, links.text(4), links.text(5)) != stored)
                return broken(verdict, seq);
            state.mark = rowNo;
            // A table that joined a chain begun before it starts later; the
            // chain itself began with the first start.
            if (starts == 0) {
                verdict.since = QString::fromUtf8(links.text(4));
                verdict.startReason = QString::fromUtf8(links.text(5));
            }
            ++starts;
        } else {
            if (!state.mark || links.type(6) == SQLITE_NULL)
                return broken(verdict, seq);
            const QByteArrayView kept = links.text(6);
            if (!state.exists)
                return fault(verdict, ChainVerdict::Outcome::Removed, table, rowNo);
            if (!rows[size_t(index)])
                rows[size_t(index)].emplace(db, rowQuery(table));
            // Each row against its own digest first, so the row itself is
            // named; then the link over the digests as kept.
            const qsizetype split = kept.indexOf(';');
            const std::optional<std::vector<qint64>> rowNos =
                split > 0 ? rowNosOf(kept.first(split).toByteArray()) : std::nullopt;
            const QByteArrayView digests = kept.sliced(split + 1);
            if (!rowNos || digests.size() != qsizetype(rowNos->size()) * kDigestChars)
                return broken(verdict, seq);
            for (size_t i = 0; i < rowNos->size(); ++i) {
                const qint64 linkedRow = (*rowNos)[i];
                if (linkedRow <= state.mark.value_or(0))
                    return broken(verdict, seq);
                SqliteStatement &row = *rows[size_t(index)];
                row.bind(1, linkedRow);
                const bool present = row.step() == SQLITE_ROW;
                const bool same =
                    present
                    && rowDigest(table, linkedRow, row) == digests.sliced(qsizetype(i) * kDigestChars, kDigestChars);
                row.reset();
                if (!present)
                    return fault(verdict, ChainVerdict::Outcome::Removed, table, linkedRow);
                if (!same)
                    return fault(verdict, ChainVerdict::Outcome::Changed, table, linkedRow);
                state.linked.push_back(linkedRow);
            }
            if (blockLink(previous, table, kept) != stored)
                return broken(verdict, seq);
        }
        previous = stored.toByteArray();
        ++expectedSeq;
    }
    return std::nullopt;
}

// The rows the walk did not meet: before the chain (not covered), after its
// start without a link (inserted), and a last row removed with its link.
std::optional<ChainVerdict> matchRows(const SqliteDb &db, ChainVerdict &verdict, std::vector<TableState> &tables)
{
    for (size_t index = 0; index < tables.size(); ++index) {
        const ChainedTable &table = kTables[index];
        TableState &state = tables[index];
        // Two writers' blocks interleave; a row linked twice is a forged link.
        std::sort(state.linked.begin(), state.linked.end());
        if (std::adjacent_find(state.linked.begin(), state.linked.end()) != state.linked.end())
            return broken(verdict, 0);
        verdict.covered[qsizetype(index)] = qint64(state.linked.size());
        if (!state.exists)
            continue;
        const qint64 mark = state.mark.value_or(std::numeric_limits<qint64>::max());
        SqliteStatement keys(db, QByteArrayLiteral("SELECT ") + table.key + " FROM " + table.name + " ORDER BY "
                                     + table.key);
        auto linked = state.linked.begin();
        qint64 highestPresent = 0;
        while (keys.step() == SQLITE_ROW) {
            const qint64 key = keys.integer(0);
            highestPresent = key;
            if (key <= mark) {
                ++verdict.notCovered[qsizetype(index)];
                continue;
            }
            while (linked != state.linked.end() && *linked < key)
                ++linked;
            if (linked == state.linked.end() || *linked != key)
                return fault(verdict, ChainVerdict::Outcome::Inserted, table, key);
        }
        const qint64 lastLinked = state.linked.empty() ? 0 : state.linked.back();
        const qint64 highestUsed = highestRowNo(db, table);
        if (state.mark && highestUsed > std::max({*state.mark, lastLinked, highestPresent}))
            return fault(verdict, ChainVerdict::Outcome::Removed, table, highestUsed);
    }
    return std::nullopt;
}

} // namespace

std::span<const ChainedTable> chainedTables() { return kTables; }
const ChainedTable &readingsTable() { return kTables[0]; }
const ChainedTable &alarmEventsTable() { return kTables[1]; }
const ChainedTable &auditTable() { return kTables[2]; }

const char *LogChain::createTableStatement()
{
    return "CREATE TABLE IF NOT EXISTS LogChain ("
           " Seq INTEGER PRIMARY KEY,"
           " TableName TEXT NOT NULL,"
           " RowNo INTEGER NOT NULL,"
           " Link TEXT NOT NULL,"
           " Rows TEXT,"
           " StartedAt TEXT,"
           " Reason TEXT )";
}

struct LogChain::Statements
{
    explicit Statements(const SqliteDb &db)
        : last(db, "SELECT Seq, Link FROM LogChain ORDER BY Seq DESC LIMIT 1"),
          started(db, "SELECT 1 FROM LogChain WHERE TableName = ? AND StartedAt IS NOT NULL LIMIT 1"),
          insert(db, "INSERT INTO LogChain (Seq, TableName, RowNo, Link, Rows) VALUES (?, ?, ?, ?, ?)")
    {
    }

    bool isValid() const { return last.isValid() && started.isValid() && insert.isValid(); }

    SqliteStatement last;
    SqliteStatement started;
    SqliteStatement insert;
    std::map<const ChainedTable *, SqliteStatement> rows;
};

LogChain::LogChain(const SqliteDb &db)
    : m_db(db)
{
}

LogChain::~LogChain() = default;

// Late, inside the first write transaction: the table may have to be made,
// and the lock is already held then.
bool LogChain::prepare()
{
    if (m_statements)
        return true;
    if (!m_db.exec(createTableStatement()))
        return false;
    auto statements = std::make_unique<Statements>(m_db);
    if (!statements->isValid())
        return false;
    m_statements = std::move(statements);
    return true;
}

bool LogChain::link(const ChainedTable &table, std::span<const qint64> rowNos)
{
    if (rowNos.empty())
        return true;
    if (!prepare())
        return false;
    // A link table dropped behind our back is made again on the next try,
    // so appending goes on.
    if (linkPrepared(table, rowNos))
        return true;
    m_statements.reset();
    return false;
}

bool LogChain::linkPrepared(const ChainedTable &table, std::span<const qint64> rowNos)
{
    Statements &s = *m_statements;
    auto found = s.rows.find(&table);
    if (found == s.rows.end())
        found = s.rows.try_emplace(&table, m_db, rowQuery(table)).first;
    SqliteStatement &row = found->second;
    if (!row.isValid())
        return false;

    s.started.bind(1, QByteArrayView(table.name));
    const bool started = s.started.step() == SQLITE_ROW;
    s.started.reset();
    if (!started) {
        const bool chained = s.last.step() == SQLITE_ROW;
        const qint64 seq = chained ? s.last.integer(0) + 1 : 1;
        const QByteArray previous = chained ? s.last.text(1).toByteArray() : kNoLink;
        s.last.reset();
        // The rows being linked are the table's first, not ones from before.
        // A new chain starts every table; one begun before this table was
        // chained starts it alone.
        const qint64 first = *std::min_element(rowNos.begin(), rowNos.end());
        const std::span<const ChainedTable> tables = chained ? std::span(&table, 1) : std::span(kTables);
        if (!writeStarts(m_db, tables, seq, previous, QString::fromLatin1(kReasonCreated), {&table, first}))
            return false;
    }
    if (s.last.step() != SQLITE_ROW) {
        s.last.reset();
        return false;
    }
    const qint64 seq = s.last.integer(0) + 1;
    const QByteArray previous = s.last.text(1).toByteArray();
    s.last.reset();

    // A row taken away before its block was linked is left out: it never
    // was linked, and refusing the link would stop every later append.
    std::vector<qint64> present;
    QByteArray digests;
    for (const qint64 rowNo : rowNos) {
        row.bind(1, rowNo);
        if (row.step() == SQLITE_ROW) {
            present.push_back(rowNo);
            digests += rowDigest(table, rowNo, row);
        }
        row.reset();
    }
    if (present.empty())
        return true;
    const QByteArray rows = runsText(present) + ';' + digests;

    s.insert.bind(1, seq);
    s.insert.bind(2, QByteArrayView(table.name));
    s.insert.bind(3, present.back());
    s.insert.bind(4, blockLink(previous, table, rows));
    s.insert.bind(5, rows);
    return s.insert.run();
}

bool LogChain::startAfresh(const SqliteDb &db, Start why)
{
    return db.exec(createTableStatement()) && db.exec("DELETE FROM LogChain")
           && writeStart(db, QString::fromLatin1(why == Start::Cleared ? kReasonCleared : kReasonCreated));
}

ChainVerdict verifyChain(const QString &path)
{
    ChainVerdict verdict;
    const qsizetype count = qsizetype(std::size(kTables));
    verdict.covered = QList<qint64>(count, 0);
    verdict.notCovered = QList<qint64>(count, 0);
    if (!QFileInfo(path).isFile()) {
        verdict.error = QStringLiteral("%1: no such file").arg(path);
        return verdict;
    }
    const SqliteDb db(path, SqliteDb::Mode::ReadOnly);
    showOlderJournalWithComments(db);
    // One read transaction: the rows and links as of one moment, whoever
    // appends meanwhile.
    if (!db.isOpen() || !db.exec("BEGIN") || !db.exec("SELECT count(*) FROM sqlite_master")) {
        verdict.error = QStringLiteral("%1: %2").arg(path, db.lastError().text);
        return verdict;
    }
    std::vector<TableState> tables(std::size(kTables));
    for (size_t index = 0; index < tables.size(); ++index)
        tables[index].exists = tableExists(db, kTables[index].name);
    if (tableExists(db, "LogChain")) {
        if (std::optional<ChainVerdict> found = walkLinks(db, verdict, tables))
            return *found;
    }
    if (std::optional<ChainVerdict> found = matchRows(db, verdict, tables))
        return *found;
    verdict.outcome = ChainVerdict::Outcome::Intact;
    return verdict;
}

QByteArray latestChainLink(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    const SqliteDb db(path, SqliteDb::Mode::ReadOnly);
    if (!db.isOpen() || !tableExists(db, "LogChain"))
        return {};
    SqliteStatement last(db, "SELECT Link FROM LogChain ORDER BY Seq DESC LIMIT 1");
    return last.step() == SQLITE_ROW ? last.text(0).toByteArray() : QByteArray();
}

QString ChainVerdict::text() const
{
    switch (outcome) {
    case Outcome::Intact: {
        QString line = QStringLiteral("intact: ") + counts(covered);
        if (since.isEmpty())
            line += QStringLiteral(" (no chain yet)");
        else
            line += QStringLiteral(" since ") + since;
        if (startReason == QLatin1String(kReasonCleared))
            line += QStringLiteral(", when the data log was cleared");
        if (std::any_of(notCovered.begin(), notCovered.end(), [](qint64 n) { return n > 0; }))
            line += QStringLiteral("; not covered: ") + counts(notCovered);
        return line;
    }
    case Outcome::Changed:
        return QStringLiteral("not intact: %1 %2 %3 changed").arg(table, key).arg(rowNo);
    case Outcome::Inserted:
        return QStringLiteral("not intact: %1 %2 %3 inserted").arg(table, key).arg(rowNo);
    case Outcome::Removed:
        return QStringLiteral("not intact: %1 %2 %3 removed").arg(table, key).arg(rowNo);
    case Outcome::Broken:
        return QStringLiteral("not intact: the chain's link %1 %2 %3 changed or removed").arg(table, key).arg(rowNo);
    case Outcome::Unreadable:
        break;
    }
    return QStringLiteral("cannot verify: ") + error;
}

} // namespace plova
