#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <optional>

namespace plova {

class PgConnection;

// The central database's tables: readings, alarm events and audit entries of
// every station, each partitioned by month, the readings' summaries per hour
// and day, each station's last contact, and the version of their layout.
class CentralSchema
{
public:
    static constexpr int kVersion = 3;

    explicit CentralSchema(PgConnection &connection);

    // Creates what is missing and brings an older layout up to this
    // version, in one transaction (once, whichever station comes first);
    // empty when the schema is ready, else why not.
    QString ensure();
    // Whether a station of `user` can forward here as things are: empty when
    // the tables are there and it may read and add rows, else what is
    // missing, plainly. Creates nothing.
    QString readiness(const QString &user);
    // The month partitions that hold these days, and the next month's, so
    // that readings never wait for one.
    bool ensureMonths(const QString &table, const QSet<QDate> &days);

    // The partition key of a reading: its day, or kUndated when its date
    // is not one.
    static QDate partitionDay(const QString &ioDate);
    static const QDate kUndated;

private:
    // Typed columns, the range index, the summaries and the stations' table,
    // within the transaction of ensure().
    bool migrateToVersion3InPlace();
    bool ensureMonth(const QString &table, const QDate &month);
    // Whether the table is there; nothing when the server cannot say.
    std::optional<bool> exists(const QString &table);

    PgConnection &m_connection;
    QSet<QString> m_known;
};

} // namespace plova
