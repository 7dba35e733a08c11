/*
 * Builds the JSON the site's pages show from SQL over one PgConnection. readDashboard() runs its
 * queries in a fixed chain, each after the stations only when the one before succeeded. It then
 * merges each tag's latest limit alarms and silence events into one state keyed by station and
 * UID, and attaches the newest limit period replayed from the journal. readJournal() and
 * readAuditTrail() share filterConditions(), which numbers its $n parameters in the order it
 * appends them, and readList(), which maps each row onto named keys. Filter values reach the
 * server only as parameters.
 */
#include "web/WebQueries.h"

#include "central/PgConnection.h"
#include "datalog/AlarmJournal.h"
#include "monitor/LimitRecord.h"

#include <QHash>
#include <algorithm>

namespace plova {

namespace {

// lastcontact is rendered as UTC ISO text, and the last column is the whole seconds since that
// contact by the server's clock; COLLATE "C" sorts stations by bytes.
const QString kStations =
    QStringLiteral("SELECT station, to_char(lastcontact AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'),"
                   " lagseconds, extract(epoch FROM now() - lastcontact)::bigint"
                   " FROM centralstation ORDER BY station COLLATE \"C\"");

// The newest row of each tag, read backwards along the range index
// (station, rfiduid, iodate, iotime, compared as bytes).
const QString kTags =
    QStringLiteral("SELECT t.station, t.rfiduid, t.rfidname, r.iodate, r.iotime, r.no1value, r.no2value"
                   " FROM centraltag t LEFT JOIN LATERAL"
                   " (SELECT iodate, iotime, no1value, no2value FROM rfidiodata d"
                   "  WHERE d.station = t.station AND d.rfiduid = t.rfiduid"
                   "  ORDER BY d.iodate COLLATE \"C\" DESC, d.iotime COLLATE \"C\" DESC LIMIT 1) r ON true"
                   " ORDER BY t.station COLLATE \"C\", t.rfiduid COLLATE \"C\"");

// The latest of each limit alarm of each tag: whether it is open and acknowledged.
const QString kLimitAlarms =
    QStringLiteral("SELECT DISTINCT ON (station, rfiduid, quantity, bound) station, rfiduid, kind FROM alarmevent"
                   " WHERE kind IN ('raised', 'acknowledged', 'cleared')"
                   " ORDER BY station, rfiduid, quantity, bound, eventms DESC, logid, eventno DESC");

// The latest of each tag's silence events: whether it is heard now.
const QString kSilences = QStringLiteral("SELECT DISTINCT ON (station, rfiduid) station, rfiduid, kind FROM alarmevent"
                                         " WHERE kind IN ('no reading', 'reading')"
                                         " ORDER BY station, rfiduid, eventms DESC, logid, eventno DESC");

// Newest first, as recordedLimitPeriods() reads a journal.
QString limitRowsStatement(const QString &where)
{
    // The station goes last so readLimitRows() can group by row.last() while
    // alarmEventFromColumns() reads the leading columns; `where` follows the kind test, so it is
    // empty or begins with " AND".
    return QStringLiteral("SELECT ") + alarmEventColumns()
           + QStringLiteral(", station FROM alarmevent WHERE kind IN ('limits in force', 'limits changed')") + where
           + QStringLiteral(" ORDER BY eventms DESC, logid, eventno DESC");
}

// The NUL keeps station and UID apart, so ("AB", "C") and ("A", "BC") differ. The upper-cased UID
// lets rows that spell it in a different case meet on one key.
QString tagKey(const QString &station, const QString &uid) { return station + QChar(0) + uid.toUpper(); }

// The states in the order the dashboard lists them.
enum class TagState { Alarm, Acknowledged, NotHeard, Normal };

QString stateText(TagState state)
{
    // Normal leaves the switch and shares the fallback return.
    switch (state) {
    case TagState::Alarm:
        return QStringLiteral("alarm");
    case TagState::Acknowledged:
        return QStringLiteral("acknowledged");
    case TagState::NotHeard:
        return QStringLiteral("not heard");
    case TagState::Normal:
        break;
    }
    return QStringLiteral("normal");
}

QJsonValue limitValue(const std::optional<double> &value) { return value ? QJsonValue(*value) : QJsonValue(); }

QJsonObject limitsJson(const LimitPeriod &period)
{
    // Each bound that is not set becomes JSON null.
    return {{QStringLiteral("from"), double(period.fromMs)},
            {QStringLiteral("temperatureLow"), limitValue(period.temperature.low)},
            {QStringLiteral("temperatureHigh"), limitValue(period.temperature.high)},
            {QStringLiteral("humidityLow"), limitValue(period.humidity.low)},
            {QStringLiteral("humidityHigh"), limitValue(period.humidity.high)}};
}

// The limit rows of the statement, station by station, newest first.
std::optional<QHash<QString, QList<AlarmEvent>>> readLimitRows(PgConnection &server, const QString &statement,
                                                               const QStringList &params = {})
{
    // One query serves all stations: each row lands under its last column, keeping the statement's
    // newest-first order within a station.
    const auto rows = server.query(statement, params);
    if (!rows)
        return std::nullopt;
    QHash<QString, QList<AlarmEvent>> byStation;
    for (const QStringList &row : *rows)
        byStation[row.last()].append(alarmEventFromColumns(row));
    return byStation;
}

// "strpos(lower(a || ' ' || b ...), lower($n)) > 0": a plain substring, so
// that % and _ typed in a filter are no patterns.
QString containsCondition(const QStringList &columns, int parameter)
{
    // coalesce keeps a NULL column from making the whole concatenation NULL, so the other columns
    // are still searched. For columns {rfiduid, rfidname} and parameter 2, this gives
    // strpos(lower(coalesce(rfiduid::text, '') || ' ' || coalesce(rfidname::text, '')), lower($2))
    // > 0.
    QStringList texts;
    for (const QString &column : columns)
        texts << QStringLiteral("coalesce(%1::text, '')").arg(column);
    return QStringLiteral("strpos(lower(%1), lower($%2)) > 0")
        .arg(texts.join(QStringLiteral(" || ' ' || ")))
        .arg(parameter);
}

// The filter's conditions over a table; `tagColumns` hold what a tag filter looks in.
QString filterConditions(const ListFilter &filter, const QStringList &tagColumns, const QStringList &textColumns,
                         QStringList &params)
{
    // Starting with "WHERE true" lets every condition begin with AND. Each value is appended to
    // params before its placeholder is written, so its number is the new size: with station and
    // text set, station is $1 and the text is $2.
    QString where = QStringLiteral(" WHERE true");
    if (!filter.station.isEmpty()) {
        params << filter.station;
        where += QStringLiteral(" AND station = $%1").arg(params.size());
    }
    if (!filter.tag.isEmpty()) {
        params << filter.tag;
        where += QStringLiteral(" AND ") + containsCondition(tagColumns, int(params.size()));
    }
    if (!filter.text.isEmpty()) {
        params << filter.text;
        where += QStringLiteral(" AND ") + containsCondition(textColumns, int(params.size()));
    }
    return where;
}

// The rows as objects with the given keys, every value a text (null for NULL).
std::optional<QJsonArray> readList(PgConnection &server, const QString &statement, const QStringList &params,
                                   const QStringList &keys)
{
    const auto rows = server.query(statement, params);
    if (!rows)
        return std::nullopt;
    QJsonArray list;
    for (const QStringList &row : *rows) {
        QJsonObject object;
        for (int i = 0; i < keys.size(); ++i)
            object.insert(keys[i], row.value(i).isNull() ? QJsonValue() : QJsonValue(row.value(i)));
        list.append(object);
    }
    return list;
}

} // namespace

std::optional<QJsonObject> readDashboard(PgConnection &server, int silenceSeconds)
{
    const auto stations = server.query(kStations);
    if (!stations)
        return std::nullopt;
    QJsonArray stationList;
    for (const QStringList &row : *stations) {
        // A station is silent only when strictly over silenceSeconds, so exactly at the limit it
        // is not.
        const qint64 quietSeconds = row[3].toLongLong();
        stationList.append(QJsonObject{{QStringLiteral("station"), row[0]},
                                       {QStringLiteral("lastContact"), row[1]},
                                       {QStringLiteral("lagSeconds"), row[2].toDouble()},
                                       {QStringLiteral("quietSeconds"), double(quietSeconds)},
                                       {QStringLiteral("silent"), quietSeconds > silenceSeconds}});
    }

    // Each later query runs only if the one before returned rows, so the first failure stops the
    // chain and leaves its own lastError on the connection. Tags come last because the other
    // results are needed to label them.
    const auto limitAlarms = server.query(kLimitAlarms);
    const auto silences = limitAlarms ? server.query(kSilences) : std::nullopt;
    const auto limitRows = silences ? readLimitRows(server, limitRowsStatement(QString())) : std::nullopt;
    const auto tags = limitRows ? server.query(kTags) : std::nullopt;
    if (!tags)
        return std::nullopt;
    // A tag's state is the most pressing of its alarms and its silence.
    QHash<QString, TagState> states;
    // Keeps the lowest TagState seen for a key, which by the enum's order is the most pressing.
    const auto note = [&states](const QStringList &row, TagState state) {
        const auto found = states.find(tagKey(row[0], row[1]));
        if (found == states.end())
            states.insert(tagKey(row[0], row[1]), state);
        else
            found.value() = std::min(found.value(), state);
    };
    // A cleared alarm counts as Normal, so it never hides another state.
    for (const QStringList &row : *limitAlarms)
        note(row, row[2] == QLatin1String("raised")         ? TagState::Alarm
                  : row[2] == QLatin1String("acknowledged") ? TagState::Acknowledged
                                                            : TagState::Normal);
    // For example, an acknowledged alarm on a tag that is not heard gives min(Acknowledged,
    // NotHeard), which is Acknowledged.
    for (const QStringList &row : *silences)
        note(row, row[2] == QLatin1String("no reading") ? TagState::NotHeard : TagState::Normal);

    struct Tag
    {
        TagState state;
        QJsonObject json;
    };
    std::vector<Tag> tagList;
    for (const QStringList &row : *tags) {
        // A tag with no alarm or silence events is Normal.
        const TagState state = states.value(tagKey(row[0], row[1]), TagState::Normal);
        QJsonObject tag{{QStringLiteral("station"), row[0]},
                        {QStringLiteral("uid"), row[1]},
                        {QStringLiteral("name"), row[2]},
                        {QStringLiteral("state"), stateText(state)}};
        // A NULL iodate means the lateral join found no reading, so the reading's keys are left
        // out.
        if (!row[3].isNull()) {
            tag.insert(QStringLiteral("date"), row[3]);
            tag.insert(QStringLiteral("time"), row[4]);
            tag.insert(QStringLiteral("temperature"), row[5].toDouble());
            tag.insert(QStringLiteral("humidity"), row[6].toDouble());
        }
        // value() gives an empty list for a station with no limit rows; periods come oldest first,
        // so back() is the latest.
        const LimitPeriods periods = recordedLimitPeriods(limitRows->value(row[0]), row[1], MonitorSettings());
        if (!periods.empty())
            tag.insert(QStringLiteral("limits"), limitsJson(periods.back()));
        tagList.push_back({state, tag});
    }
    // stable_sort keeps the query's station and UID order inside each state.
    std::stable_sort(tagList.begin(), tagList.end(), [](const Tag &a, const Tag &b) { return a.state < b.state; });
    QJsonArray tagArray;
    for (const Tag &tag : tagList)
        tagArray.append(tag.json);
    return QJsonObject{{QStringLiteral("silenceSeconds"), silenceSeconds},
                       {QStringLiteral("stations"), stationList},
                       {QStringLiteral("tags"), tagArray}};
}

std::optional<QJsonArray> readJournal(PgConnection &server, const ListFilter &filter)
{
    QStringList params;
    // A tag filter looks in the UID and name, and the text filter looks in every shown column
    // except station and time.
    const QString where = filterConditions(
        filter, {QStringLiteral("rfiduid"), QStringLiteral("rfidname")},
        {QStringLiteral("kind"), QStringLiteral("quantity"), QStringLiteral("bound"), QStringLiteral("value"),
         QStringLiteral("limitvalue"), QStringLiteral("operator"), QStringLiteral("detail"), QStringLiteral("comment")},
        params);
    // Ties on eventms fall back to station bytes, then logid, then the newest eventno.
    return readList(
        server,
        QStringLiteral("SELECT station, eventtime, rfidname, rfiduid, kind, quantity, bound, value, limitvalue,"
                       " operator, detail, comment FROM alarmevent")
            + where
            + QStringLiteral(" ORDER BY eventms DESC, station COLLATE \"C\", logid, eventno DESC LIMIT %1")
                  .arg(kListRows),
        params,
        {QStringLiteral("station"), QStringLiteral("time"), QStringLiteral("name"), QStringLiteral("uid"),
         QStringLiteral("kind"), QStringLiteral("quantity"), QStringLiteral("bound"), QStringLiteral("value"),
         QStringLiteral("limit"), QStringLiteral("operator"), QStringLiteral("detail"), QStringLiteral("comment")});
}

std::optional<QJsonArray> readAuditTrail(PgConnection &server, const ListFilter &filter)
{
    QStringList params;
    // The subject stands in for a tag; station and entry time are not searched as text.
    const QString where = filterConditions(filter, {QStringLiteral("subject")},
                                           {QStringLiteral("login"), QStringLiteral("program"), QStringLiteral("what"),
                                            QStringLiteral("oldvalue"), QStringLiteral("newvalue")},
                                           params);
    // The old and new values are returned under the keys before and after.
    return readList(server,
                    QStringLiteral("SELECT station, entrytime, login, program, what, subject, oldvalue, newvalue"
                                   " FROM audittrail")
                        + where
                        + QStringLiteral(" ORDER BY entryms DESC, station COLLATE \"C\", logid, entryno DESC LIMIT %1")
                              .arg(kListRows),
                    params,
                    {QStringLiteral("station"), QStringLiteral("time"), QStringLiteral("login"),
                     QStringLiteral("program"), QStringLiteral("what"), QStringLiteral("subject"),
                     QStringLiteral("before"), QStringLiteral("after")});
}

std::optional<LimitPeriods> readLimitPeriods(PgConnection &server, const QString &station, const QString &uid)
{
    // Only this station's limit rows are read; recordedLimitPeriods() then turns them into periods
    // for uid.
    const auto rows = readLimitRows(server, limitRowsStatement(QStringLiteral(" AND station = $1")), {station});
    if (!rows)
        return std::nullopt;
    // A station without limit rows gets an empty list from value().
    return recordedLimitPeriods(rows->value(station), uid, MonitorSettings());
}

} // namespace plova
