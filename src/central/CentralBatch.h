#pragma once

#include "central/CentralSummary.h"
#include "central/LocalOutbox.h"

#include <QByteArray>
#include <QDate>
#include <QSet>
#include <functional>
#include <map>
#include <optional>

namespace plova {

class CentralSchema;
class PgConnection;

// One batch of a station's rows as the central tables take them: COPY text
// with the station, the data log's identity and each row's day, sent in one
// transaction that ignores rows the server has already, together with the
// latest name and day of each tag in it and, for readings, their summaries
// and typed columns.
class CentralBatch
{
public:
    // Up to `limit` rows of `table` after `rowNumber`, made as the data
    // log's statement reads them; nothing when they cannot be read.
    static std::optional<CentralBatch> read(LocalOutbox &outbox, LocalOutbox::Table table, const QString &station,
                                            qint64 rowNumber, int limit);

    // Also notes the station's contact, trailing by `lagSeconds`, in the
    // batch's transaction.
    void noteContact(double lagSeconds) { m_contactLag = lagSeconds; }
    bool send(PgConnection &server, CentralSchema &schema, QString *reason) const;
    // The central table's columns that the COPY text fills, in its order.
    static QLatin1String columns(LocalOutbox::Table table);
    qint64 lastRowNumber() const { return m_lastRowNumber; }
    int rowCount() const { return m_rowCount; }
    const QByteArray &copyText() const { return m_copyText; }
    // The partition days of its rows.
    const QSet<QDate> &days() const { return m_days; }

private:
    using RowVisit = std::function<void(const LocalOutbox::Row &)>;
    // The rows `readRows` hands to the visit it is given, in order.
    CentralBatch(LocalOutbox::Table table, const QString &station, const QString &logId,
                 const std::function<void(const RowVisit &)> &readRows);
    enum class Existing { Refused, Skipped };
    bool insert(PgConnection &server, Existing existing) const;
    // Moves the rows from staging into the table when `fromStaging` says
    // how, and adds the readings that went in to the summaries.
    bool store(PgConnection &server, const QString &fromStaging) const;
    void noteTag(QByteArrayView uid, QByteArrayView name, const QByteArray &day);
    bool noteTags(PgConnection &server) const;
    static bool createStaging(PgConnection &server, const QString &staging, const QString &table);

    LocalOutbox::Table m_table;
    QString m_station;
    QByteArray m_copyText;
    // Each tag's name and day as of its latest row, for the viewer's tag list.
    std::map<QByteArray, std::pair<QByteArray, QByteArray>, std::less<>> m_tags;
    QSet<QDate> m_days;
    HourBuckets m_hours;
    qint64 m_lastRowNumber = 0;
    std::optional<double> m_contactLag;
    int m_rowCount = 0;
};

// A value in UTF-8 as a field of COPY's text format: \N for null, with
// backslash, tab, newline and carriage return escaped.
void appendCopyField(QByteArray &line, QByteArrayView value);

} // namespace plova
