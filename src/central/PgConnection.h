#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

struct pg_conn;
struct pg_cancel;
struct pg_result;

namespace plova {

struct CentralSettings;

// How long a call to the server may take. A server that stops answering is
// noticed by the client, not only by the kernel hours later.
struct PgLimits
{
    int connectSeconds = 5;
    // The session's statement_timeout; the client waits graceMs more for
    // the server to say so, then drops the connection.
    int statementSeconds = 30;
    int graceMs = 5000;
};

// Lets another thread stop a call that waits on the server: raise() ends a
// connect at once and asks the server to cancel a running statement.
class PgInterrupt
{
public:
    PgInterrupt();
    ~PgInterrupt();
    PgInterrupt(const PgInterrupt &) = delete;
    PgInterrupt &operator=(const PgInterrupt &) = delete;

    void raise();
    bool isRaised() const { return m_raised; }
    void clear();
    // Readable while raised, for poll().
    int descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
    std::atomic<bool> m_raised{false};
};

// A query's rows as the server sent them, read in place: no copy of each
// value, for results of many rows.
class PgRows
{
public:
    explicit PgRows(pg_result *result);
    ~PgRows();
    PgRows(PgRows &&other) noexcept;
    PgRows(const PgRows &) = delete;
    PgRows &operator=(const PgRows &) = delete;
    PgRows &operator=(PgRows &&) = delete;

    int size() const;
    int columns() const;
    bool isNull(int row, int column) const;
    // Valid while this lives; empty for NULL.
    QByteArrayView value(int row, int column) const;
    // A copy, null for NULL.
    QByteArray bytes(int row, int column) const;

private:
    pg_result *m_result;
};

// One libpq connection. Values always travel as parameters or COPY data,
// never inside a statement's text.
class PgConnection
{
public:
    // Null, with *failure saying plainly what went wrong, when the server
    // cannot be reached or refuses the connection, or `interrupt` was raised.
    // The connection's statements are bounded by `limits` and end early when
    // `interrupt` (kept by the caller, may be null) is raised. A `password`
    // given is used for this connection only; without one libpq finds its
    // own (~/.pgpass, PGPASSWORD).
    static std::unique_ptr<PgConnection> open(const CentralSettings &settings, QString *failure,
                                              const PgLimits &limits = {}, PgInterrupt *interrupt = nullptr,
                                              const QByteArray &password = {});
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Runs one statement with $1, $2... bound to params (null for a null
    // QString); false when it fails, with lastError() and lastSqlState().
    bool exec(const QString &statement, const QStringList &params = {});
    // The rows of a query as texts; nothing when it fails.
    std::optional<QList<QStringList>> query(const QString &statement, const QStringList &params = {});
    // The same as UTF-8 bytes (null for NULL), for many rows.
    std::optional<QList<QByteArrayList>> queryBytes(const QString &statement, const QStringList &params = {});
    // The same, read in place.
    std::optional<PgRows> select(const QString &statement, const QStringList &params = {});
    // COPY ... FROM STDIN with data in the text format.
    bool copyIn(const QString &copyStatement, const QByteArray &data);

    // Ends a transaction that is open, quietly when none is.
    void rollback();

    // Also after a statement that had no answer in time: the connection is
    // dropped then, as its state on the server is unknown.
    bool isBroken() const;
    const QString &lastError() const { return m_lastError; }
    const QString &lastSqlState() const { return m_lastSqlState; }

private:
    PgConnection(pg_conn *connection, const PgLimits &limits, PgInterrupt *interrupt);
    struct Result;
    std::optional<Result> run(const QString &statement, const QStringList &params);
    // Waits until a whole result can be read; false, with lastError(), when
    // the time ran out or a cancel was not answered (the connection is then
    // dropped) or the connection broke.
    bool awaitResult();
    void askServerToCancel();
    void drop(const QString &why);

    pg_conn *m_connection;
    PgLimits m_limits;
    PgInterrupt *m_interrupt;
    bool m_cancelled = false;
    QString m_lastError;
    QString m_lastSqlState;
};

// libpq's and the server's words for a failed connection, as a sentence that
// says which of reaching the host, logging in or finding the database failed.
QString describeConnectionFailure(const CentralSettings &settings, const QString &libpqMessage);

// What "Test connection" says: empty when this station can forward (it
// connects, the central tables are there and it may read and add rows),
// else what is missing, plainly. Creates nothing.
QString centralConnectionProblem(const CentralSettings &settings, const PgLimits &limits = {},
                                 PgInterrupt *interrupt = nullptr);

// The message for a statement refused for lack of rights (SQLSTATE 42501),
// and the check for it.
bool isMissingRights(const QString &sqlState);

} // namespace plova
