// The central layout's typed columns and summaries against the readings'
// texts on a real PostgreSQL server: the typed values are the numbers and
// times the viewer reads from the texts, whether the forwarder or the
// migration of an older layout wrote them; the summaries always equal
// aggregates over the rows; a range read through the summaries gives the
// rows and buckets that reading every row gives.
#include "central/CentralBatch.h"
#include "central/CentralForwarder.h"
#include "central/CentralLogSource.h"
#include "central/CentralRangeQuery.h"
#include "central/CentralSchema.h"
#include "central/LocalOutbox.h"
#include "central/PgConnection.h"
#include "datalog/DataLog.h"
#include "datalog/LocalLogSource.h"
#include "datalog/LogRange.h"
#include "datalog/SqliteDb.h"
#include "support/PgSuite.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QTest>
#include <gtest/gtest.h>
#include <mutex>

namespace plova {
namespace {

using test::PgServer;

const QString kStation = QStringLiteral("Cold room 1");
const QDate kDay1(2026, 10, 30);

// Turns a database of the current layout back into one of version 2.
const QString kBackToVersion2 =
    QStringLiteral("DROP TABLE rfidiohour, rfidioday, centralstation; DROP INDEX rfidiodata_range;"
                   " ALTER TABLE rfidiodata DROP COLUMN iotimestamp, DROP COLUMN no1value, DROP COLUMN no2value;"
                   " CREATE INDEX rfidiodata_uid_time ON rfidiodata (rfiduid, iodate, iotime);"
                   " DELETE FROM plova_schema WHERE version > 2;");

// Rows of each summary that differ from the aggregates over rfidiodata, or
// that only one of them has; the sums may differ by their rounding.
const QString kSummaryMismatches = QStringLiteral(
    "WITH r AS (SELECT station, rfiduid, iodate COLLATE \"C\" AS iodate, iotime IS NOT NULL AS timed,"
    " coalesce(left(iotime, 2), '') COLLATE \"C\" AS slot, coalesce(no1value, 0) AS t, coalesce(no2value, 0) AS h,"
    " (coalesce(iotime, '') || ' ' || logid || ' ' || lpad(datano::text, 20, '0') || ' ' || coalesce(no1value, 0)"
    " || ' ' || coalesce(no2value, 0)) COLLATE \"C\" AS k FROM rfidiodata WHERE rfiduid IS NOT NULL"
    " AND iodate IS NOT NULL),"
    " %1 AS (SELECT %2, count(*) AS n, min(k) AS f, max(k) AS l, min(t) AS t0, max(t) AS t1, sum(t) AS ts,"
    " min(h) AS h0, max(h) AS h1, sum(h) AS hs FROM r GROUP BY %2)"
    " SELECT count(*) FROM %1 a FULL JOIN rfidio%1 s USING (%2) WHERE a.n IS NULL OR s.readings IS NULL"
    " OR s.readings <> a.n OR s.firstrow <> a.f OR s.lastrow <> a.l OR s.no1min <> a.t0 OR s.no1max <> a.t1"
    " OR s.no2min <> a.h0 OR s.no2max <> a.h1 OR abs(s.no1sum - a.ts) > 1e-9 * (1 + abs(a.ts))"
    " OR abs(s.no2sum - a.hs) > 1e-9 * (1 + abs(a.hs))");

struct Text
{
    const char *uid, *date, *time, *no1, *no2; // null for NULL
};

class CentralSummaryTest : public test::PgSuite
{
protected:
    void SetUp() override
    {
        PgSuite::SetUp();
        if (HasFatalFailure())
            return;
        settings.database = database();
        settings.station = kStation;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = server().port();
        settings.user = QString::fromLatin1(PgServer::kUser);
        settings.sslMode = QStringLiteral("disable");
        folder = test::freshFolder(QStringLiteral("station")) + u'/';
        logPath = folder + QStringLiteral("ORMX530.db");
        DataLog(logPath).createIfMissing();
        QString failure;
        connection = PgConnection::open(settings, &failure);
        ASSERT_NE(connection, nullptr) << qPrintable(failure);
    }

    void insert(const std::vector<Text> &rows)
    {
        const SqliteDb log(logPath, SqliteDb::Mode::ReadWrite);
        ASSERT_TRUE(log.exec("BEGIN"));
        SqliteStatement query(log, "INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2, IOStatus)"
                                   " VALUES ('Tank', ?, ?, ?, ?, ?, 1)");
        for (const Text &row : rows) {
            const char *fields[] = {row.uid, row.date, row.time, row.no1, row.no2};
            for (int i = 0; i < 5; ++i) {
                if (fields[i])
                    query.bind(i + 1, QByteArrayView(fields[i]));
                else
                    query.bindNull(i + 1);
            }
            ASSERT_TRUE(query.run());
        }
        ASSERT_TRUE(log.exec("COMMIT"));
    }

    // Two tags every seven minutes over three days, with rows whose texts
    // are not what their columns should hold among them.
    void insertDays()
    {
        std::vector<QByteArray> texts;
        std::vector<Text> rows;
        for (int i = 0; i < 3 * 24 * 60 / 7; ++i) {
            const QDateTime when = QDateTime(kDay1, QTime(0, 0)).addSecs(i * 7 * 60);
            texts.push_back(when.date().toString(Qt::ISODate).toUtf8());
            texts.push_back(when.time().toString(QStringLiteral("hh:mm:ss")).toUtf8());
            texts.push_back(QByteArray::number(-5 + (i * 37 % 300) / 10.0));
            texts.push_back(QByteArray::number(40 + i % 13));
        }
        for (size_t i = 0; i < texts.size() / 4; ++i)
            for (const char *uid : {"E0040001", "E0040002"})
                rows.push_back({uid, texts[4 * i].constData(), texts[4 * i + 1].constData(),
                                texts[4 * i + 2].constData(), texts[4 * i + 3].constData()});
        const std::vector<Text> odd = {
            {"E0040001", "2026-10-31", nullptr, "7", "50"},
            {"E0040001", "2026-10-31", "", "8", "51"},
            {"E0040001", "2026-10-31", "9", " +12.5 ", "abc"},
            {"E0040001", "2026-10-31", "9:05", "-0", ".5"},
            {"E0040001", "2026-11-01", "08:3", "5.", ""},
            {"E0040001", "2026-10-31 12:00", "12:00:00", "x1", "1e2"},
            {"E0040001", "2026-10-31T12:00", "13:00", "1E-2", "+-3"},
            {"E0040001", "not a date", "10:00:00", "3", "4"},
            {"E0040001", nullptr, "10:00:00", "3", "4"},
            {nullptr, "2026-10-31", "10:00:00", "3", "4"},
            {"E0040001", "2026-11-01", "23:59:59", "-40.25", "99.5"},
            {"E0040001", "2026-10-30", "00:00:00", "1e-310", "2e30"},
            {"E0040001", "2026-10-31", "14:00:00", "1e6", "0.0001"},
            {"E0040001", "2026-10-31", "14:59:59", "-1.5e-5", "123456789012345.5"},
            {"E0040001", "2026-10-31",
             "\xc3\xa9"
             "5:00",
             "1", "2"},
            {"E0040001", "2026-10-31", "12\x01", "3", "4"},
            // Just outside a range from 00:00 on the first day to 23:59 on the last.
            {"E0040002", "2026-10-30", "00:00:0", "5", "6"},
            {"E0040002", "2026-11-01", "23:59:59\t", "7", "8"},
        };
        rows.insert(rows.end(), odd.begin(), odd.end());
        insert(rows);
    }

    // Sends every reading as the forwarder does, `batchRows` a transaction.
    QString forward(int batchRows = 97)
    {
        LocalOutbox outbox(logPath);
        CentralSchema schema(*connection);
        QString reason = schema.ensure();
        if (!reason.isEmpty() || !outbox.open(&reason))
            return reason;
        for (;;) {
            const std::optional<CentralBatch> batch =
                CentralBatch::read(outbox, LocalOutbox::Table::Readings, kStation,
                                   outbox.position(LocalOutbox::Table::Readings), batchRows);
            if (!batch)
                return outbox.lastError();
            if (batch->rowCount() == 0)
                return QString();
            if (!batch->send(*connection, schema, &reason))
                return reason;
            outbox.advance(LocalOutbox::Table::Readings, batch->lastRowNumber());
        }
    }

    void expectSummariesMatchRows()
    {
        EXPECT_EQ(psql(kSummaryMismatches.arg(QStringLiteral("hour"), QStringLiteral("station, rfiduid, iodate, timed,"
                                                                                     " slot"))),
                  "0");
        EXPECT_EQ(
            psql(kSummaryMismatches.arg(QStringLiteral("day"), QStringLiteral("station, rfiduid, iodate, timed"))),
            "0");
    }

    // Each reading's typed columns as "datano|time|no1|no2", the time in
    // milliseconds since the epoch.
    QString typedColumns()
    {
        return psql("SELECT string_agg(concat_ws('|', datano, coalesce((extract(epoch FROM iotimestamp) * 1000)::bigint"
                    "::text, 'null'), coalesce(no1value::text, 'null'), coalesce(no2value::text, 'null')), E'\\n'"
                    " ORDER BY datano) FROM rfidiodata");
    }

    CentralSettings settings;
    QString folder;
    QString logPath;
    std::unique_ptr<PgConnection> connection;
};

// The typed columns hold what the viewer reads from the texts, null where
// it reads no number or no time; the migration of an older layout fills
// them as the forwarder does.
TEST_F(CentralSummaryTest, TypedColumnsHoldWhatTheViewerReadsFromTheTexts)
{
    const std::vector<Text> texts = {
        {"E1", "2026-10-30", "10:00:00", "21.5", "55"},
        {"E1", "2026-10-30", "10:01", " +12.5 ", "\t-3\r\n"},
        {"E1", "2026-10-30 10:02:00", "10:02:00", "-0", ".5"},
        {"E1", "2026-10-30T10:03", "10:03:00", "5.", "1E-2"},
        {"E1", "2026-02-30", "10:04:00", "1e0001", "1e999"},
        {"E1", "2026-10-30", "24:00:00", "1e-310", "1e-400"},
        {"E1", "2026-10-30", "9:05", "abc", ""},
        {"E1", "not a date", "10:06:00", "+-3", "++3"},
        {"E1", "2026-10-30", nullptr, nullptr, "nan"},
        {"E1", "0000-01-01", "10:07:00", "inf", "0x10"},
        {"E1", "2026-10-30", "10:08:00", "1.5.2", "- 3"},
        {"E1", "2024-02-29", "23:59:59", "1e308", "2e308"},
    };
    insert(texts);
    ASSERT_EQ(forward(), QString());
    QStringList expected;
    LocalClock clock;
    for (size_t i = 0; i < texts.size(); ++i) {
        const Text &t = texts[i];
        const QDate day = t.date ? LogRange::storedDate(t.date) : QDate();
        const int seconds = t.time ? LogRange::secondsOfDay(t.time) : -1;
        const auto number = [](const char *text) {
            const std::optional<double> value = text ? LogRange::readingNumber(text) : std::nullopt;
            return value ? QString::number(*value + 0.0, 'g', 17).toDouble() : qQNaN();
        };
        const QString time =
            day.isValid() && seconds >= 0 ? QString::number(clock.msecsAt(day, seconds)) : QStringLiteral("null");
        const auto text = [](double value) {
            return qIsNaN(value) ? QStringLiteral("null") : QString::number(value, 'g', 17);
        };
        expected << QStringLiteral("%1|%2|%3|%4").arg(i + 1).arg(time, text(number(t.no1)), text(number(t.no2)));
    }
    // The server prints doubles in their shortest form; read back here the same way.
    const auto normalized = [](const QString &lines) {
        QStringList out;
        for (const QString &line : lines.split(u'\n')) {
            QStringList fields = line.split(u'|');
            for (int f = 2; f < fields.size(); ++f)
                if (fields[f] != QLatin1String("null"))
                    fields[f] = QString::number(fields[f].toDouble(), 'g', 17);
            out << fields.join(u'|');
        }
        return out.join(u'\n');
    };
    const QString forwarded = typedColumns();
    EXPECT_EQ(normalized(forwarded), expected.join(u'\n'));

    ASSERT_FALSE(psql(kBackToVersion2).isNull()) << qPrintable(server().error());
    ASSERT_EQ(CentralSchema(*connection).ensure(), QString());
    EXPECT_EQ(typedColumns(), forwarded);
    expectSummariesMatchRows();
}

// Summaries added batch by batch, or made by the migration from the rows,
// equal aggregates over the rows; also after a batch sent again when its
// acknowledgement was lost.
TEST_F(CentralSummaryTest, SummariesEqualAggregatesOverTheRows)
{
    insertDays();
    ASSERT_EQ(forward(), QString());
    EXPECT_EQ(psql("SELECT sum(readings) FROM rfidioday"), psql("SELECT count(*) FROM rfidiodata"
                                                                " WHERE rfiduid IS NOT NULL AND iodate IS NOT NULL"));
    expectSummariesMatchRows();

    // The server took the rows, the position was never written.
    ASSERT_TRUE(SqliteDb(logPath, SqliteDb::Mode::ReadWrite)
                    .exec(QStringLiteral("UPDATE CentralForward SET LastDataNo = LastDataNo - 150")));
    insert({{"E0040001", "2026-11-01", "23:59:30", "1", "2"}});
    ASSERT_EQ(forward(1000), QString());
    EXPECT_EQ(psql("SELECT count(*) - count(DISTINCT datano) FROM rfidiodata"), "0");
    expectSummariesMatchRows();

    ASSERT_FALSE(psql(kBackToVersion2).isNull()) << qPrintable(server().error());
    ASSERT_EQ(CentralSchema(*connection).ensure(), QString());
    expectSummariesMatchRows();
}

// The forwarder's connection ended between batches and in the middle of
// one: the summaries still equal the rows once it has caught up.
TEST_F(CentralSummaryTest, SummariesStayInStepWhenTheForwarderIsCutOff)
{
    insertDays();
    std::mutex mutex;
    ForwarderState last;
    CentralForwarder forwarder(folder, logPath, settings, [&](const ForwarderState &state) {
        std::lock_guard guard(mutex);
        last = state;
    });
    // Batches of the forwarder's own size: the cut comes while they go.
    std::vector<Text> more;
    std::vector<QByteArray> times;
    for (int i = 0; i < 20'000; ++i)
        times.push_back(QTime(0, 0).addSecs(i * 4 % 86400).toString(QStringLiteral("hh:mm:ss")).toUtf8());
    for (const QByteArray &time : times)
        more.push_back({"E0040003", "2026-11-02", time.constData(), "4.5", "60"});
    insert(more);
    forwarder.start();
    // Every connection to the database but psql's own ends, a few times
    // while the batches go; the forwarder connects again.
    int cuts = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (cuts < 3
                && psql("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname ="
                        " current_database() AND pid <> pg_backend_pid()")
                           .toInt()
                       > 0)
                ++cuts;
            std::lock_guard guard(mutex);
            return cuts == 3 && last.kind == ForwarderState::Kind::UpToDate;
        },
        120000));
    forwarder.stop();
    EXPECT_EQ(psql("SELECT count(*) FROM rfidiodata"), QString::number(3 * 24 * 60 / 7 * 2 + 18 + 20'000));
    expectSummariesMatchRows();
}

// The buckets of a range as every row gives them, read from the texts, as
// the viewer read them before the summaries.
QString bucketsFromEveryRow(SummaryLevel level)
{
    const QString number = QStringLiteral(
        "(CASE WHEN btrim(%1, E' \\t\\r\\n') ~ '^\\+?-?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]{1,3})?$'"
        " THEN regexp_replace(btrim(%1, E' \\t\\r\\n'), '^\\+', '')::numeric ELSE 0 END)");
    return QStringLiteral("SELECT iodate, slot, min(k), max(k), min(t), max(t), min(h), max(h), count(*) FROM ("
                          "SELECT iodate, left(iotime, %1) AS slot, t, h, (coalesce(iotime, '') || ' ' || logid || ' '"
                          " || lpad(datano::text, 20, '0') || ' ' || t || ' ' || h) COLLATE \"C\" AS k FROM ("
                          "SELECT iodate, iotime, logid, datano, %2 AS t, %3 AS h FROM rfidiodata WHERE %4) r) k"
                          " GROUP BY iodate, slot")
        .arg(slotLength(level))
        .arg(number.arg(QLatin1String("no1")), number.arg(QLatin1String("no2")), CentralRangeQuery::condition());
}

// The range condition with the request's texts written in, for psql.
QString everyRowCondition(const RangeRequest &request)
{
    const RangeTexts texts = rangeTexts(request);
    return QStringLiteral("iodate COLLATE \"C\" >= '%1' AND iodate COLLATE \"C\" <= '%2'"
                          " AND (iodate COLLATE \"C\" > '%1' OR iotime COLLATE \"C\" >= '%3')"
                          " AND (iodate COLLATE \"C\" < '%2' OR iotime COLLATE \"C\" <= '%4')")
        .arg(QString::fromUtf8(texts.startDate), QString::fromUtf8(texts.endDate), QString::fromUtf8(texts.startTime),
             QString::fromUtf8(texts.endTime));
}

// Buckets as lines, their keys' readings and their figures as numbers, in
// the lines' order.
QString bucketLines(const std::optional<QList<QStringList>> &rows)
{
    if (!rows)
        return QStringLiteral("failed");
    const auto number = [](const QString &text) { return QString::number(text.toDouble(), 'g', 17); };
    const auto key = [&](const QString &text) {
        QStringList parts = text.split(u' ');
        const QString h = number(parts.takeLast()), t = number(parts.takeLast());
        return parts.join(u' ') + u'/' + t + u'/' + h;
    };
    QStringList lines;
    for (const QStringList &row : *rows)
        lines << QStringList{row[0],         row[1].isNull() ? QStringLiteral("null") : u'"' + row[1] + u'"',
                             key(row[2]),    key(row[3]),
                             number(row[4]), number(row[5]),
                             number(row[6]), number(row[7]),
                             row[8]}
                     .join(u'|');
    lines.sort();
    return lines.join(u'\n');
}

// A range's count and buckets at each level, read through the summaries,
// equal those of every row, also where whole days and hours meet partial
// ones and for rows whose texts are odd.
TEST_F(CentralSummaryTest, ARangeReadThroughTheSummariesEqualsOneReadFromEveryRow)
{
    insertDays();
    ASSERT_EQ(forward(), QString());
    CentralLogSource source(settings);
    ASSERT_TRUE(source.connect()) << qPrintable(source.problem());
    const QDate day2 = kDay1.addDays(1), day3 = kDay1.addDays(2);
    const struct
    {
        QDate from;
        const char *fromTime;
        QDate to;
        const char *toTime;
    } ranges[] = {
        {kDay1, "00:00", day3, "23:59"}, {kDay1, "08:30", day3, "17:10"}, {day2, "10:15", day2, "10:15"},
        {day2, "00:00", day2, "23:59"},  {kDay1, "13:00", day2, "13:59"}, {day2, "09:00", day3, "08:59"},
        {day2, "08:59", day2, "12:00"},  {day3, "00:00", day3, "00:00"},
    };
    for (const auto &range : ranges)
        for (const char *uid : {"E0040001", "E0040002"}) {
            const RangeRequest request{QLatin1String(uid),          range.from, range.to, QLatin1String(range.fromTime),
                                       QLatin1String(range.toTime), kStation};
            SCOPED_TRACE(
                qPrintable(QStringLiteral("%1 %2 %3 - %4 %5")
                               .arg(QLatin1String(uid), range.from.toString(Qt::ISODate), QLatin1String(range.fromTime),
                                    range.to.toString(Qt::ISODate), QLatin1String(range.toTime))));
            const QStringList params = CentralRangeQuery(kStation, rangeTexts(request)).params();
            const QString rowCount = psql(QStringLiteral("SELECT count(*) FROM rfidiodata WHERE station = '%1'"
                                                         " AND rfiduid = '%2' AND %3")
                                              .arg(kStation, QLatin1String(uid), everyRowCondition(request)));
            for (const SummaryLevel level : {SummaryLevel::Day, SummaryLevel::Hour, SummaryLevel::Minute}) {
                SCOPED_TRACE(slotLength(level));
                const QString expected = bucketLines(connection->query(bucketsFromEveryRow(level), params));
                EXPECT_NE(expected, QStringLiteral("failed")) << qPrintable(connection->lastError());
                EXPECT_EQ(bucketLines(connection->query(CentralRangeQuery::bucketsStatement(level), params)), expected);
            }
            // Pages of rows in time order, across the days' borders: with a
            // chart of every row, and with one of buckets (two columns), whose
            // counts give the days.
            for (const int chartColumns : {800, 2}) {
                SCOPED_TRACE(chartColumns);
                const std::unique_ptr<RangeRows> rows = source.openRange(request, chartColumns);
                ASSERT_NE(rows, nullptr) << qPrintable(source.problem());
                EXPECT_EQ(QString::number(rows->rowCount()), rowCount);
                // The same chart and extremes as the station's own data log shows.
                if (chartColumns == 800) {
                    RangeRequest localRequest = request;
                    localRequest.station.clear();
                    const std::unique_ptr<RangeRows> local = LocalLogSource(logPath).openRange(localRequest, 800);
                    ASSERT_NE(local, nullptr);
                    EXPECT_EQ(rows->chart().when, local->chart().when);
                    EXPECT_EQ(rows->chart().temperatures, local->chart().temperatures);
                    EXPECT_EQ(rows->chart().humidities, local->chart().humidities);
                    const RangeExtremes &a = rows->extremes(), &b = local->extremes();
                    EXPECT_EQ(std::tie(a.temperatureMin, a.temperatureMax, a.humidityMin, a.humidityMax, a.seen),
                              std::tie(b.temperatureMin, b.temperatureMax, b.humidityMin, b.humidityMax, b.seen));
                }
                for (const qint64 first : {qint64(0), qint64(1), rows->rowCount() / 3, rows->rowCount() - 5}) {
                    QStringList shown;
                    for (const RangeRow &row : rows->rows(first, 300))
                        shown << QStringList{QString::fromUtf8(row.storedDate), QString::fromUtf8(row.time),
                                             QString::fromUtf8(row.no1), QString::fromUtf8(row.no2)}
                                     .join(u'|');
                    EXPECT_EQ(
                        shown.join(u'\n').toStdString(),
                        psql(QStringLiteral(
                                 "SELECT string_agg(concat_ws('|', iodate, coalesce(iotime, ''), no1, no2), E'\\n'"
                                 " ORDER BY n) FROM (SELECT *, row_number() OVER (ORDER BY %1) - 1 AS n"
                                 " FROM rfidiodata WHERE station = '%2' AND rfiduid = '%3' AND %4) r"
                                 " WHERE n >= %5 AND n < %5 + 300")
                                 .arg(CentralRangeQuery::timeOrder(), kStation, QLatin1String(uid),
                                      everyRowCondition(request))
                                 .arg(first))
                            .toStdString())
                        << first;
                }
            }
        }
}

} // namespace
} // namespace plova
