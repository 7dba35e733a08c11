/*
 * Keeps per-tag summary buckets of RFIDIOData in RFIDIOSummary at three levels, keyed by UID, date
 * and a slot taken from the start of IOTime, and decides when they are stale. Triggers on
 * RFIDIOData count inserts and deletes/updates in the one RFIDIOSummaryState row. check compares
 * those counts, and the rows after SummarizedNo, with what the summaries were built from, giving
 * Fresh, NeedsUpdate or NeedsRebuild. update first marks the summaries stale in their own
 * transaction. It then reads rows from a snapshot on a read-only connection and writes buckets
 * through BucketWriter on a second connection, committing in batches, and records the counts last.
 * Tags with a non-text time go into RFIDIOSummaryOdd, which isSummarizable consults.
 */
#include "datalog/LogSummary.h"

#include "datalog/LogRange.h"
#include "datalog/SqliteDb.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <limits>
#include <tuple>

namespace plova {

namespace {

// Bumped whenever the meaning of the summary rows changes: older summaries
// are then rebuilt.
constexpr qint64 kVersion = 1;
// Rows summarized between two commits of an update.
constexpr qint64 kRowsPerCommit = 50000;
// Levels 0 to 2 are cast to SummaryLevel; slotLength maps Day to an empty slot, Hour to 2
// characters and any other level to 5.
constexpr int kLevels = 3;

// The state row starts with SummarizedChanges -1, which never equals Changes (starting at 0), so a
// log whose summaries were never built checks as NeedsRebuild. Each insert bumps Inserts, and each
// delete or update bumps Changes.
constexpr const char *kSchema =
    "CREATE TABLE IF NOT EXISTS RFIDIOSummary ("
    " RFIDUid TEXT NOT NULL, Level INTEGER NOT NULL, IODate TEXT NOT NULL, Slot TEXT NOT NULL,"
    " Rows INTEGER NOT NULL, FirstTime TEXT, FirstNo INTEGER, LastTime TEXT, LastNo INTEGER,"
    " TMin REAL, TMax REAL, TFirst REAL, TLast REAL, HMin REAL, HMax REAL, HFirst REAL, HLast REAL,"
    " PRIMARY KEY (RFIDUid, Level, IODate, Slot)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS RFIDIOSummaryOdd (RFIDUid TEXT PRIMARY KEY) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS RFIDIOSummaryState (Id INTEGER PRIMARY KEY CHECK (Id = 1),"
    " Version INTEGER NOT NULL, Inserts INTEGER NOT NULL, Changes INTEGER NOT NULL,"
    " SummarizedNo INTEGER NOT NULL, SummarizedInserts INTEGER NOT NULL, SummarizedChanges INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO RFIDIOSummaryState VALUES (1, 0, 0, 0, 0, 0, -1);"
    "CREATE TRIGGER IF NOT EXISTS RFIDIODataCountInsert AFTER INSERT ON RFIDIOData"
    " BEGIN UPDATE RFIDIOSummaryState SET Inserts = Inserts + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS RFIDIODataCountDelete AFTER DELETE ON RFIDIOData"
    " BEGIN UPDATE RFIDIOSummaryState SET Changes = Changes + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS RFIDIODataCountUpdate AFTER UPDATE ON RFIDIOData"
    " BEGIN UPDATE RFIDIOSummaryState SET Changes = Changes + 1; END;";

// Run before kSchema on a rebuild, this drops the triggers and all three tables, so the recreated
// state row starts its counts from zero.
constexpr const char *kDrop = "DROP TRIGGER IF EXISTS RFIDIODataCountInsert;"
                              "DROP TRIGGER IF EXISTS RFIDIODataCountDelete;"
                              "DROP TRIGGER IF EXISTS RFIDIODataCountUpdate;"
                              "DROP TABLE IF EXISTS RFIDIOSummary;"
                              "DROP TABLE IF EXISTS RFIDIOSummaryOdd;"
                              "DROP TABLE IF EXISTS RFIDIOSummaryState;";

// What the triggers counted and what the summaries were built from.
struct Counts
{
    // The defaults of -1 for version and summarizedChanges match no built summary.
    qint64 version = -1, inserts = 0, changes = 0, summarizedNo = 0, summarizedInserts = 0, summarizedChanges = -1;
};

bool readCounts(sqlite3 *db, Counts &counts)
{
    SqliteStatement triggers(db, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN"
                                 " ('RFIDIODataCountInsert', 'RFIDIODataCountDelete', 'RFIDIODataCountUpdate')");
    // All three triggers must exist; with one missing, writes could go uncounted, so check reports
    // a rebuild.
    if (triggers.step() != SQLITE_ROW || triggers.integer(0) != 3)
        return false;
    SqliteStatement state(db, "SELECT Version, Inserts, Changes, SummarizedNo, SummarizedInserts, SummarizedChanges"
                              " FROM RFIDIOSummaryState WHERE Id = 1");
    if (state.step() != SQLITE_ROW)
        return false;
    counts = {state.integer(0), state.integer(1), state.integer(2),
              state.integer(3), state.integer(4), state.integer(5)};
    return true;
}

// A search of the rowid, never a scan of the table.
qint64 rowsAfter(sqlite3 *db, qint64 dataNo, qint64 upTo = std::numeric_limits<qint64>::max())
{
    // Counts DataNo in (dataNo, upTo] and gives -1 when the statement fails, a value check then
    // sees as a mismatch.
    SqliteStatement count(db, "SELECT count(*) FROM RFIDIOData WHERE DataNo > ?1 AND DataNo <= ?2");
    count.bind(1, dataNo);
    count.bind(2, upTo);
    return count.step() == SQLITE_ROW ? count.integer(0) : -1;
}

bool useWal(const SqliteDb &db)
{
    SqliteStatement mode(db, "PRAGMA journal_mode=WAL");
    return mode.step() == SQLITE_ROW && mode.text(0).compare("wal", Qt::CaseInsensitive) == 0;
}

bool hasDataTable(sqlite3 *db)
{
    // Without an RFIDIOData table, check reports NoLog.
    SqliteStatement table(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'RFIDIOData'");
    return table.step() == SQLITE_ROW;
}

// Writes the buckets of the rows it is fed, in index order, one bucket per
// level at a time, merging with what is stored when updating.
class BucketWriter
{
public:
    // With merge set (an update), a bucket whose key is already stored is combined with the stored
    // row before it is written; a rebuild writes its buckets as they are.
    BucketWriter(sqlite3 *db, bool merge)
        : m_merge(merge),
          m_select(db, "SELECT Rows, FirstTime, FirstNo, LastTime, LastNo, TMin, TMax, TFirst, TLast,"
                       " HMin, HMax, HFirst, HLast FROM RFIDIOSummary"
                       " WHERE RFIDUid = ?1 AND Level = ?2 AND IODate = ?3 AND Slot = ?4"),
          m_insert(db, "INSERT OR REPLACE INTO RFIDIOSummary VALUES"
                       " (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)"),
          m_odd(db, "INSERT OR IGNORE INTO RFIDIOSummaryOdd VALUES (?1)")
    {
    }

    bool isValid() const { return m_select.isValid() && m_insert.isValid() && m_odd.isValid(); }

    bool add(QByteArrayView uid, QByteArrayView date, const QByteArray &time, qint64 dataNo, double t, double h)
    {
        // Rows arrive sorted by UID, date, time and DataNo, so a change of key at a level means
        // that level's open bucket is complete. For time "07:30:15", the slots at the three levels
        // are "", "07" and "07:30".
        for (int level = 0; level < kLevels; ++level) {
            Open &open = m_open[size_t(level)];
            const QByteArray slot = slotOf(time, SummaryLevel(level));
            if (open.bucket.rows && (open.uid != uid || open.date != date || open.slot != slot)) {
                if (!flush(level))
                    return false;
            }
            if (!open.bucket.rows)
                std::tie(open.uid, open.date, open.slot) = std::tuple(uid.toByteArray(), date.toByteArray(), slot);
            open.bucket.add(time, dataNo, t, h);
        }
        return true;
    }

    // INSERT OR IGNORE makes marking the same UID twice harmless.
    bool markOdd(QByteArrayView uid)
    {
        m_odd.bind(1, uid);
        const bool done = m_odd.stepDone();
        m_odd.reset();
        return done;
    }

    bool finish()
    {
        for (int level = 0; level < kLevels; ++level)
            if (m_open[size_t(level)].bucket.rows && !flush(level))
                return false;
        return true;
    }

private:
    struct Open
    {
        QByteArray uid, date, slot;
        SummaryBucket bucket;
    };

    bool flush(int level)
    {
        Open &open = m_open[size_t(level)];
        // Replaces the stored row through INSERT OR REPLACE and then empties the open bucket, so
        // the next add starts a new key.
        SummaryBucket bucket = open.bucket;
        if (m_merge) {
            m_select.bind(1, open.uid);
            m_select.bind(2, qint64(level));
            m_select.bind(3, open.date);
            m_select.bind(4, open.slot);
            if (m_select.step() == SQLITE_ROW) {
                SummaryBucket stored = SummaryBucket::read(m_select, 0);
                stored.merge(bucket);
                bucket = stored;
            }
            m_select.reset();
        }
        m_insert.bind(1, open.uid);
        m_insert.bind(2, qint64(level));
        m_insert.bind(3, open.date);
        m_insert.bind(4, open.slot);
        m_insert.bind(5, bucket.rows);
        m_insert.bind(6, bucket.firstTime);
        m_insert.bind(7, bucket.firstNo);
        m_insert.bind(8, bucket.lastTime);
        m_insert.bind(9, bucket.lastNo);
        int index = 10;
        // Binds parameters 10 to 17 in schema order: TMin, TMax, TFirst, TLast, then HMin, HMax,
        // HFirst, HLast.
        for (const QuantitySummary *q : {&bucket.temperature, &bucket.humidity})
            for (double value : {q->minimum, q->maximum, q->first, q->last})
                sqlite3_bind_double(m_insert.get(), index++, value);
        const bool done = m_insert.stepDone();
        m_insert.reset();
        open.bucket = {};
        return done;
    }

    bool m_merge;
    SqliteStatement m_select, m_insert, m_odd;
    std::array<Open, kLevels> m_open;
};

// Summarizes the rows of `reader` (a statement giving RFIDUid, IODate, IOTime,
// No1, No2, DataNo in index order) through `writer`, committing on `db` now
// and then.
bool summarizeRows(SqliteStatement &reader, BucketWriter &writer, sqlite3 *db, qint64 total,
                   const LogSummary::Progress &progress)
{
    // Counts skipped rows too, so progress keeps pace with total, which counts every row in the
    // DataNo range.
    qint64 done = 0;
    int step = SQLITE_ROW;
    while ((step = reader.step()) == SQLITE_ROW) {
        // Rows without a text UID or date never fall in a range.
        if (reader.type(0) == SQLITE_TEXT && reader.type(1) == SQLITE_TEXT) {
            // A row with a text UID and date but a non-text time marks its tag as odd instead of
            // entering a bucket.
            const bool ok =
                reader.type(2) == SQLITE_TEXT
                    ? writer.add(reader.text(0), reader.text(1), reader.text(2).toByteArray(), reader.integer(5),
                                 LogRange::readingValue(reader.text(3)), LogRange::readingValue(reader.text(4)))
                    : writer.markOdd(reader.text(0));
            if (!ok)
                return false;
        }
        if (++done % kRowsPerCommit == 0) {
            // Every 50000 rows, commits and opens the next write transaction; batches already
            // committed stay, which is why update marks the summaries stale first. A progress
            // callback returning false cancels.
            if (sqlite3_exec(db, "COMMIT; BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
                return false;
            if (progress && !progress(done, total))
                return false;
        }
    }
    // The open buckets are flushed only when the reader reached its end.
    return step == SQLITE_DONE && writer.finish();
}

} // namespace

void SummaryBucket::add(const QByteArray &time, qint64 dataNo, double temperatureValue, double humidityValue)
{
    // The first row sets every minimum, maximum, first and last value to its own readings.
    if (!rows) {
        firstTime = lastTime = time;
        firstNo = lastNo = dataNo;
        temperature = {temperatureValue, temperatureValue, temperatureValue, temperatureValue};
        humidity = {humidityValue, humidityValue, humidityValue, humidityValue};
        rows = 1;
        return;
    }
    // Order is (time, DataNo), so equal times fall back to DataNo: rows "07:00" no 5, then "07:00"
    // no 3, leave no 3 as first.
    const bool isFirst = std::tie(time, dataNo) < std::tie(firstTime, firstNo);
    const bool isLast = std::tie(time, dataNo) > std::tie(lastTime, lastNo);
    for (auto [q, value] : {std::pair{&temperature, temperatureValue}, std::pair{&humidity, humidityValue}}) {
        q->minimum = std::min(q->minimum, value);
        q->maximum = std::max(q->maximum, value);
        if (isFirst)
            q->first = value;
        if (isLast)
            q->last = value;
    }
    if (isFirst)
        std::tie(firstTime, firstNo) = std::tie(time, dataNo);
    if (isLast)
        std::tie(lastTime, lastNo) = std::tie(time, dataNo);
    ++rows;
}

void SummaryBucket::merge(const SummaryBucket &other)
{
    // An empty other changes nothing, and an empty this becomes a copy of other.
    if (!other.rows)
        return;
    if (!rows) {
        *this = other;
        return;
    }
    const bool otherFirst = std::tie(other.firstTime, other.firstNo) < std::tie(firstTime, firstNo);
    const bool otherLast = std::tie(other.lastTime, other.lastNo) > std::tie(lastTime, lastNo);
    for (auto [mine, theirs] : {std::pair{&temperature, &other.temperature}, std::pair{&humidity, &other.humidity}}) {
        mine->minimum = std::min(mine->minimum, theirs->minimum);
        mine->maximum = std::max(mine->maximum, theirs->maximum);
        if (otherFirst)
            mine->first = theirs->first;
        if (otherLast)
            mine->last = theirs->last;
    }
    if (otherFirst)
        std::tie(firstTime, firstNo) = std::tie(other.firstTime, other.firstNo);
    if (otherLast)
        std::tie(lastTime, lastNo) = std::tie(other.lastTime, other.lastNo);
    rows += other.rows;
}

// Reads 13 columns from c onward, in the order of BucketWriter's SELECT list.
SummaryBucket SummaryBucket::read(const SqliteStatement &s, int c)
{
    SummaryBucket b;
    b.rows = s.integer(c);
    b.firstTime = s.text(c + 1).toByteArray();
    b.firstNo = s.integer(c + 2);
    b.lastTime = s.text(c + 3).toByteArray();
    b.lastNo = s.integer(c + 4);
    b.temperature = {s.real(c + 5), s.real(c + 6), s.real(c + 7), s.real(c + 8)};
    b.humidity = {s.real(c + 9), s.real(c + 10), s.real(c + 11), s.real(c + 12)};
    return b;
}

int slotLength(SummaryLevel level)
{
    switch (level) {
    case SummaryLevel::Day:
        return 0;
    case SummaryLevel::Hour:
        return 2;
    default:
        return 5;
    }
}

QByteArray slotOf(QByteArrayView time, SummaryLevel level)
{
    // A time shorter than the slot length becomes its own slot, whole.
    return time.first(std::min(time.size(), qsizetype(slotLength(level)))).toByteArray();
}

LogSummary::Status LogSummary::check(sqlite3 *db)
{
    if (!db || !hasDataTable(db))
        return Status::NoLog;
    Counts counts;
    // A different version, or any delete or update since the build, needs a rebuild, since buckets
    // cannot take rows back out.
    if (!readCounts(db, counts) || counts.version != kVersion || counts.changes != counts.summarizedChanges)
        return Status::NeedsRebuild;
    // With summarizedNo 1000, summarizedInserts 1000 and inserts 1050, 50 rows after DataNo 1000
    // give NeedsUpdate; 60 rows there give NeedsRebuild.
    const qint64 added = rowsAfter(db, counts.summarizedNo);
    if (added != counts.inserts - counts.summarizedInserts)
        return Status::NeedsRebuild; // rows written without the triggers
    return added == 0 ? Status::Fresh : Status::NeedsUpdate;
}

LogSummary::Status LogSummary::check(const QString &dataLogPath)
{
    if (!QFileInfo(dataLogPath).isFile())
        return Status::NoLog;
    SqliteDb db(dataLogPath, SqliteDb::Mode::ReadOnly);
    return check(db.handle());
}

bool LogSummary::update(const QString &dataLogPath, const Progress &progress)
{
    const Status status = check(dataLogPath);
    // Fresh answers true and NoLog false, with nothing written.
    if (status == Status::Fresh || status == Status::NoLog)
        return status == Status::Fresh;
    const bool rebuild = status == Status::NeedsRebuild;
    SqliteDb writer(dataLogPath, SqliteDb::Mode::ReadWrite);
    // The rows are read from one snapshot while the summaries are committed
    // beside them, which only WAL allows (a log another program wrote may
    // use a rollback journal); the program's own writes use WAL too.
    if (!useWal(writer))
        return false;
    // Marked stale first: a cancelled or broken update rebuilds next time.
    if (!writer.exec("BEGIN IMMEDIATE"))
        return false;
    // A rebuild recreates the tables with counts at zero; an update sets SummarizedChanges to -1,
    // so until the final state write, check reports NeedsRebuild.
    const bool prepared = rebuild ? writer.exec(kDrop) && writer.exec(kSchema)
                                  : writer.exec("UPDATE RFIDIOSummaryState SET SummarizedChanges = -1");
    if (!prepared || !writer.exec("COMMIT")) {
        writer.exec("ROLLBACK");
        return false;
    }

    // One snapshot for the rows and the counts that describe them; the
    // appender goes on writing meanwhile.
    SqliteDb reader(dataLogPath, SqliteDb::Mode::ReadOnly);
    Counts counts;
    // The snapshot begins at the first read after BEGIN, so the counts, max(DataNo) and the rows
    // all come from one state of the log.
    if (!reader.exec("BEGIN") || !readCounts(reader.handle(), counts))
        return false;
    SqliteStatement last(reader, "SELECT ifnull(max(DataNo), 0) FROM RFIDIOData");
    if (last.step() != SQLITE_ROW)
        return false;
    // upTo bounds even a rebuild; rows written after the snapshot wait for the next update.
    const qint64 upTo = last.integer(0);
    const qint64 from = rebuild ? 0 : counts.summarizedNo;
    const qint64 total = rowsAfter(reader.handle(), from, upTo);
    // A rebuild walks the index; an update sorts only the new rows.
    SqliteStatement rows(reader, rebuild ? "SELECT RFIDUid, IODate, IOTime, No1, No2, DataNo FROM RFIDIOData"
                                           " WHERE +DataNo <= ?2 ORDER BY RFIDUid, IODate, IOTime, DataNo"
                                         : "SELECT RFIDUid, IODate, IOTime, No1, No2, DataNo FROM RFIDIOData"
                                           " WHERE DataNo > ?1 AND DataNo <= ?2"
                                           " ORDER BY RFIDUid, IODate, IOTime, DataNo");
    rows.bind(1, from);
    rows.bind(2, upTo);
    if (!rows.isValid() || !writer.exec("BEGIN IMMEDIATE"))
        return false;
    bool done = false;
    {
        BucketWriter buckets(writer.handle(), !rebuild);
        done = buckets.isValid() && summarizeRows(rows, buckets, writer.handle(), total, progress);
    }
    if (done) {
        // Records the snapshot's counts and upTo, so anything written since shows up at the next
        // check.
        SqliteStatement state(writer, "UPDATE RFIDIOSummaryState SET Version = ?1, SummarizedNo = ?2,"
                                      " SummarizedInserts = ?3, SummarizedChanges = ?4");
        state.bind(1, kVersion);
        state.bind(2, upTo);
        state.bind(3, counts.inserts);
        state.bind(4, counts.changes);
        done = state.stepDone();
    }
    writer.exec(done ? "COMMIT" : "ROLLBACK");
    // A final check catches rows written without the triggers while the update ran.
    return done && check(dataLogPath) != Status::NeedsRebuild;
}

bool LogSummary::drop(sqlite3 *db) { return sqlite3_exec(db, kDrop, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool LogSummary::isSummarizable(sqlite3 *db, QByteArrayView uid)
{
    // A tag counts as summarizable only when it is not listed as odd and the lookup ran; a missing
    // Odd table gives false.
    SqliteStatement odd(db, "SELECT 1 FROM RFIDIOSummaryOdd WHERE RFIDUid = ?1");
    odd.bind(1, uid);
    return odd.isValid() && odd.step() == SQLITE_DONE;
}

qint64 LogSummary::summarizedUpTo(sqlite3 *db)
{
    SqliteStatement state(db, "SELECT SummarizedNo FROM RFIDIOSummaryState WHERE Id = 1");
    // 0 when there is no state row or it cannot be read.
    return state.step() == SQLITE_ROW ? state.integer(0) : 0;
}

} // namespace plova
