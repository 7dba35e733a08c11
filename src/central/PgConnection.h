#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct pg_conn;

namespace plova {

struct CentralSettings;

// One libpq connection. Values always travel as parameters or COPY data,
// never inside a statement's text.
class PgConnection
{
public:
    // Null, with *failure saying plainly what went wrong, when the server
    // cannot be reached or refuses the connection.
    static std::unique_ptr<PgConnection> open(const CentralSettings &settings, QString *failure,
                                              int timeoutSeconds = 5);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Runs one statement with $1, $2... bound to params (null for a null
    // QString); false when it fails, with lastError() and lastSqlState().
    bool exec(const QString &statement, const QStringList &params = {});
    // The rows of a query as texts; nothing when it fails.
    std::optional<QList<QStringList>> query(const QString &statement, const QStringList &params = {});
    // COPY ... FROM STDIN with data in the text format.
    bool copyIn(const QString &copyStatement, const QByteArray &data);

    // Ends a transaction that is open, quietly when none is.
    void rollback();

    bool isBroken() const;
    const QString &lastError() const { return m_lastError; }
    const QString &lastSqlState() const { return m_lastSqlState; }

private:
    explicit PgConnection(pg_conn *connection);
    struct Result;
    std::optional<Result> run(const QString &statement, const QStringList &params);

    pg_conn *m_connection;
    QString m_lastError;
    QString m_lastSqlState;
};

// libpq's and the server's words for a failed connection, as a sentence that
// says which of reaching the host, logging in or finding the database failed.
QString describeConnectionFailure(const CentralSettings &settings, const QString &libpqMessage);

// What "Test connection" says: empty when this station can forward (it
// connects, the central tables are there or made, and it may add rows),
// else what failed, plainly.
QString centralConnectionProblem(const CentralSettings &settings);

// The message for a statement refused for lack of rights (SQLSTATE 42501),
// and the check for it.
bool isMissingRights(const QString &sqlState);

} // namespace plova
