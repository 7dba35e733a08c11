/*
 * Wraps one libpq connection so that connecting and running statements never block past a deadline
 * and can be broken off from another thread through an eventfd. open passes its settings to libpq
 * as keyword/value arrays, drives PQconnectStartParams and PQconnectPoll through waitFor, then
 * sets the session's statement_timeout. Statements go through run, which sends with
 * PQsendQueryParams and alternates awaitResult with PQgetResult; exec, select, queryBytes and
 * query each build on the one before. A raised interrupt first asks the server to cancel from a
 * detached thread, then allows graceMs more before the connection is dropped.
 */
#include "central/PgConnection.h"

#include "central/CentralSchema.h"
#include "settings/CentralSettings.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plova {

// Owns the last PGresult of a statement, freed by PQclear when the Result goes, together with its
// status.
struct PgConnection::Result
{
    std::unique_ptr<PGresult, decltype(&PQclear)> result;
    ExecStatusType status;
};

namespace {

// libpq's messages end in a newline, which the trimming removes.
QString trimmedMessage(const char *text) { return QString::fromUtf8(text).trimmed(); }

// Keepalives every 5 s after 10 s of silence, given up after 3 misses, and
// sent data unacknowledged for 25 s: a vanished server is noticed in about
// 25 s, not the kernel's two hours.
const char *const kKeepalives[][2] = {{"keepalives", "1"},
                                      {"keepalives_idle", "10"},
                                      {"keepalives_interval", "5"},
                                      {"keepalives_count", "3"},
                                      {"tcp_user_timeout", "25000"}};

// Shared by awaitResult and run, so a cancel reads the same whether the server answered it or the
// grace ran out.
const QString kCancelledText = QStringLiteral("cancelled");

enum class Wait { Ready, Interrupted, TimedOut, Failed };

// Waits for the socket to be readable (or writable) until the deadline,
// or until `interrupt` is raised.
Wait waitFor(int socket, bool write, const QDeadlineTimer &deadline, const PgInterrupt *interrupt)
{
    for (;;) {
        // The second slot stays -1 without an interrupt, and poll is then given a count of 1 so it
        // never looks at it.
        pollfd fds[2] = {{socket, short(write ? POLLOUT : POLLIN), 0}, {-1, POLLIN, 0}};
        if (interrupt)
            fds[1].fd = interrupt->descriptor();
        const qint64 left = deadline.remainingTime();
        // The wait is capped at 1,000,000 ms so it fits the int that poll takes: with 20 minutes
        // left poll waits 1,000 s, returns 0 and the loop polls again with the rest.
        const int ready = ::poll(fds, interrupt ? 2 : 1, int(std::min<qint64>(left, 1000000)));
        // A signal only cuts the wait short; the loop retries with the time still left.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Wait::Failed;
        // The interrupt is checked before the socket, so a raised interrupt wins even when data is
        // also ready.
        if (interrupt && interrupt->isRaised())
            return Wait::Interrupted;
        if (fds[0].revents)
            return Wait::Ready;
        // Reached when poll returned without a socket event, such as after a capped wait that left
        // time on the deadline.
        if (deadline.hasExpired())
            return Wait::TimedOut;
    }
}

} // namespace

// The counter starts at 0, so the descriptor is not readable until raise().
PgInterrupt::PgInterrupt()
    : m_descriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

PgInterrupt::~PgInterrupt() { ::close(m_descriptor); }

void PgInterrupt::raise()
{
    // The flag is set before the write, so a poll woken by the descriptor already sees isRaised()
    // true.
    m_raised = true;
    const eventfd_t one = 1;
    (void)::eventfd_write(m_descriptor, one);
}

void PgInterrupt::clear()
{
    m_raised = false;
    // Reading sets the counter back to 0 so the descriptor stops being readable; being
    // non-blocking, the read returns at once when nothing was raised.
    eventfd_t count;
    (void)::eventfd_read(m_descriptor, &count);
}

std::unique_ptr<PgConnection> PgConnection::open(const CentralSettings &settings, QString *failure,
                                                 const PgLimits &limits, PgInterrupt *interrupt,
                                                 const QByteArray &password)
{
    const QByteArray host = settings.host.toUtf8();
    const QByteArray port = QByteArray::number(settings.port);
    const QByteArray database = settings.database.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray sslMode = settings.sslMode.toUtf8();
    // These arrays must live until PQconnectStartParams has run, as values only points into them.
    const QByteArray timeout = QByteArray::number(limits.connectSeconds);
    std::vector<const char *> keywords{
        "host", "port", "dbname", "sslmode", "connect_timeout", "client_encoding", "application_name"};
    // client_encoding UTF8 matches the toUtf8 and fromUtf8 conversions used for every parameter
    // and value.
    std::vector<const char *> values{host.constData(),    port.constData(), database.constData(), sslMode.constData(),
                                     timeout.constData(), "UTF8",           "plova-temperature"};
    for (const auto &keepalive : kKeepalives) {
        keywords.push_back(keepalive[0]);
        values.push_back(keepalive[1]);
    }
    // An empty user leaves libpq's own choice (PGUSER, the login name).
    if (!user.isEmpty()) {
        keywords.push_back("user");
        values.push_back(user.constData());
    }
    if (!password.isEmpty()) {
        keywords.push_back("password");
        values.push_back(password.constData());
    }
    // libpq reads both arrays up to their null entries.
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // Frees the partly made connection and turns libpq's words into describeConnectionFailure's
    // sentence.
    const auto fail = [&](pg_conn *connection, const QString &message) -> std::unique_ptr<PgConnection> {
        PQfinish(connection);
        if (failure)
            *failure = describeConnectionFailure(settings, message);
        return nullptr;
    };
    // Connected step by step, so that the time limit holds for every step
    // and a cancel ends the attempt at once. expand_dbname 0: the database
    // name is a name, never a connection string.
    pg_conn *connection = PQconnectStartParams(keywords.data(), values.data(), 0);
    if (!connection)
        return fail(connection, QStringLiteral("out of memory"));
    // One deadline for the whole connect: with connectSeconds 5 all polling steps together get
    // 5000 ms.
    const QDeadlineTimer deadline(qint64(limits.connectSeconds) * 1000);
    // libpq's asynchronous connect starts by waiting for the socket to be writable.
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (PQstatus(connection) != CONNECTION_BAD && polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        // Ready and Failed both go on to PQconnectPoll, which names the next wait or ends in OK or
        // FAILED.
        switch (waitFor(PQsocket(connection), polling == PGRES_POLLING_WRITING, deadline, interrupt)) {
        case Wait::Interrupted:
            return fail(connection, QStringLiteral("connecting was cancelled"));
        case Wait::TimedOut:
            return fail(connection, QStringLiteral("timeout expired"));
        default:
            polling = PQconnectPoll(connection);
        }
    }
    // Covers both PGRES_POLLING_FAILED and a connection that went bad.
    if (PQstatus(connection) != CONNECTION_OK)
        return fail(connection, trimmedMessage(PQerrorMessage(connection)));
    std::unique_ptr<PgConnection> opened(new PgConnection(connection, limits, interrupt));
    // Sets the limit for the session, in milliseconds, passed as a parameter: statementSeconds 30
    // gives "30000". On failure, opened closes the connection as it goes out of scope.
    if (!opened->exec(QStringLiteral("SELECT set_config('statement_timeout', $1, false)"),
                      {QString::number(qint64(limits.statementSeconds) * 1000)})) {
        if (failure)
            *failure = describeConnectionFailure(settings, opened->lastError());
        return nullptr;
    }
    return opened;
}

PgConnection::PgConnection(pg_conn *connection, const PgLimits &limits, PgInterrupt *interrupt)
    : m_connection(connection),
      m_limits(limits),
      m_interrupt(interrupt)
{
    // The server's notices ("already exists, skipping") are not news.
    PQsetNoticeProcessor(
        m_connection, [](void *, const char *) {}, nullptr);
}

PgConnection::~PgConnection() { PQfinish(m_connection); }

void PgConnection::rollback()
{
    // Nothing is sent when the connection was dropped or no transaction is open, so a call after a
    // commit costs no round trip.
    if (m_connection && PQtransactionStatus(m_connection) != PQTRANS_IDLE)
        exec(QStringLiteral("ROLLBACK"));
}

bool PgConnection::isBroken() const { return !m_connection || PQstatus(m_connection) != CONNECTION_OK; }

void PgConnection::drop(const QString &why)
{
    // A null m_connection makes isBroken() true and makes run and copyIn answer "no connection".
    PQfinish(m_connection);
    m_connection = nullptr;
    m_lastError = why;
    m_lastSqlState.clear();
}

void PgConnection::askServerToCancel()
{
    // PQcancel opens a connection of its own and waits for it: on a thread
    // of its own, so that a server that does not answer holds nobody up.
    std::shared_ptr<pg_cancel> cancel(PQgetCancel(m_connection), PQfreeCancel);
    if (!cancel)
        return;
    std::thread([cancel] {
        char error[256];
        // The error text is not read: the caller learns of the outcome from the statement's own
        // result or from the grace running out.
        PQcancel(cancel.get(), error, int(sizeof error));
    }).detach();
}

bool PgConnection::awaitResult()
{
    // The server's statement_timeout should end the statement first; graceMs leaves time for its
    // answer. With 30 s and 5000 ms the client waits 35000 ms.
    QDeadlineTimer deadline(qint64(m_limits.statementSeconds) * 1000 + m_limits.graceMs);
    while (PQisBusy(m_connection)) {
        const int socket = PQsocket(m_connection);
        // After a cancel the interrupt is no longer watched: its descriptor stays readable while
        // raised, and poll would keep returning at once.
        const PgInterrupt *interrupt = m_cancelled ? nullptr : m_interrupt;
        // PQflush returns 1 while data is still queued, so the wait is for writability; 0 means
        // all is sent and the wait is for reading; -1 is a failure.
        const int flushed = PQflush(m_connection);
        const Wait wait = flushed < 0 ? Wait::Failed : waitFor(socket, flushed == 1, deadline, interrupt);
        if (wait == Wait::Interrupted) {
            m_cancelled = true;
            askServerToCancel();
            // From the cancel on, the server has graceMs to answer before the connection is
            // dropped.
            deadline = QDeadlineTimer(m_limits.graceMs);
        } else if (wait == Wait::TimedOut) {
            // A statement with no answer leaves the server side in an unknown state, so the
            // connection is closed rather than reused.
            drop(m_cancelled ? kCancelledText : QStringLiteral("no answer within %1 s").arg(m_limits.statementSeconds));
            return false;
        } else if (wait == Wait::Failed || !PQconsumeInput(m_connection)) {
            m_lastError = trimmedMessage(PQerrorMessage(m_connection));
            m_lastSqlState.clear();
            return false;
        }
    }
    return true;
}

// Sends one statement, waits for the server's results and keeps the last one. Success clears
// lastError and lastSqlState.
std::optional<PgConnection::Result> PgConnection::run(const QString &statement, const QStringList &params)
{
    if (!m_connection) {
        m_lastError = QStringLiteral("no connection");
        m_lastSqlState.clear();
        return std::nullopt;
    }
    std::vector<QByteArray> texts;
    std::vector<const char *> values;
    // The reserve keeps texts from reallocating, which would leave the pointers already in values
    // dangling.
    texts.reserve(size_t(params.size()));
    for (const QString &param : params) {
        texts.push_back(param.toUtf8());
        // A null QString is sent as SQL NULL; an empty but not null one is sent as ''.
        values.push_back(param.isNull() ? nullptr : texts.back().constData());
    }
    // Each statement starts uncancelled, so a cancel of an earlier one does not colour this one's
    // error.
    m_cancelled = false;
    Result result{{nullptr, &PQclear}, PGRES_FATAL_ERROR};
    // No parameter types, so the server infers them; all parameters and the result are in text
    // format.
    if (PQsendQueryParams(m_connection, statement.toUtf8().constData(), int(values.size()), nullptr, values.data(),
                          nullptr, nullptr, 0)
        != 1) {
        m_lastError = trimmedMessage(PQerrorMessage(m_connection));
        m_lastSqlState.clear();
        return std::nullopt;
    }
    // The last result of the statement, once the server says it is done.
    for (;;) {
        if (!awaitResult())
            return std::nullopt;
        PGresult *next = PQgetResult(m_connection);
        if (!next)
            break;
        // Each earlier result is freed by reset, so only the last one is judged.
        result.result.reset(next);
    }
    result.status = result.result ? PQresultStatus(result.result.get()) : PGRES_FATAL_ERROR;
    if (result.status == PGRES_COMMAND_OK || result.status == PGRES_TUPLES_OK) {
        m_lastError.clear();
        m_lastSqlState.clear();
        return result;
    }
    // The SQLSTATE field, or an empty string when the result has none.
    m_lastSqlState =
        result.result ? QString::fromLatin1(PQresultErrorField(result.result.get(), PG_DIAG_SQLSTATE)) : QString();
    // 57014 is query_canceled, which both a cancel and statement_timeout produce; m_cancelled
    // tells which of the two it was.
    if (m_lastSqlState == QLatin1String("57014"))
        m_lastError =
            m_cancelled ? kCancelledText : QStringLiteral("no answer within %1 s").arg(m_limits.statementSeconds);
    else if (result.result)
        m_lastError = trimmedMessage(PQresultErrorMessage(result.result.get()));
    if (m_lastError.isEmpty())
        m_lastError = trimmedMessage(PQerrorMessage(m_connection));
    return std::nullopt;
}

bool PgConnection::exec(const QString &statement, const QStringList &params)
{
    // Any rows the statement returned are discarded.
    return run(statement, params).has_value();
}

std::optional<QList<QStringList>> PgConnection::query(const QString &statement, const QStringList &params)
{
    const std::optional<QList<QByteArrayList>> rows = queryBytes(statement, params);
    if (!rows)
        return std::nullopt;
    QList<QStringList> table;
    table.reserve(rows->size());
    for (const QByteArrayList &row : *rows) {
        QStringList line;
        line.reserve(row.size());
        for (const QByteArray &value : row)
            line << (value.isNull() ? QString() : QString::fromUtf8(value));
        table << line;
    }
    return table;
}

std::optional<QList<QByteArrayList>> PgConnection::queryBytes(const QString &statement, const QStringList &params)
{
    // queryBytes copies each value; select leaves the values in libpq's result.
    const std::optional<PgRows> rows = select(statement, params);
    if (!rows)
        return std::nullopt;
    QList<QByteArrayList> table;
    const int rowCount = rows->size();
    table.reserve(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        QByteArrayList line;
        line.reserve(rows->columns());
        for (int column = 0; column < rows->columns(); ++column)
            line << rows->bytes(row, column);
        table << line;
    }
    return table;
}

std::optional<PgRows> PgConnection::select(const QString &statement, const QStringList &params)
{
    std::optional<Result> result = run(statement, params);
    if (!result)
        return std::nullopt;
    // release hands the PGresult to PgRows, whose destructor clears it.
    return PgRows(result->result.release());
}

PgRows::PgRows(pg_result *result)
    : m_result(result)
{
}

PgRows::~PgRows() { PQclear(m_result); }

PgRows::PgRows(PgRows &&other) noexcept
    : m_result(std::exchange(other.m_result, nullptr))
{
}

int PgRows::size() const { return PQntuples(m_result); }

int PgRows::columns() const { return PQnfields(m_result); }

bool PgRows::isNull(int row, int column) const { return PQgetisnull(m_result, row, column); }

QByteArrayView PgRows::value(int row, int column) const
{
    // libpq gives an empty string of length 0 for NULL, so only isNull tells NULL from ''.
    return QByteArrayView(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

QByteArray PgRows::bytes(int row, int column) const
{
    return isNull(row, column) ? QByteArray() : value(row, column).toByteArray();
}

// Uses libpq's blocking calls in three steps: start the COPY, send all of data in one piece, then
// end the COPY and read its results.
bool PgConnection::copyIn(const QString &copyStatement, const QByteArray &data)
{
    if (!m_connection) {
        m_lastError = QStringLiteral("no connection");
        return false;
    }
    std::unique_ptr<PGresult, decltype(&PQclear)> start(PQexec(m_connection, copyStatement.toUtf8().constData()),
                                                        &PQclear);
    if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN) {
        m_lastError = trimmedMessage(PQerrorMessage(m_connection));
        m_lastSqlState = start ? QString::fromLatin1(PQresultErrorField(start.get(), PG_DIAG_SQLSTATE)) : QString();
        return false;
    }
    const bool sent = PQputCopyData(m_connection, data.constData(), int(data.size())) == 1;
    // Ending with an error message makes the server fail the COPY, so none of the rows are kept.
    PQputCopyEnd(m_connection, sent ? nullptr : "the data could not be sent");
    bool ok = sent;
    // Results are read until none is left, which brings the connection back to idle; any result
    // other than COMMAND_OK fails the whole call.
    while (PGresult *end = PQgetResult(m_connection)) {
        if (PQresultStatus(end) != PGRES_COMMAND_OK) {
            ok = false;
            m_lastSqlState = QString::fromLatin1(PQresultErrorField(end, PG_DIAG_SQLSTATE));
        }
        PQclear(end);
    }
    if (!ok)
        m_lastError = trimmedMessage(PQerrorMessage(m_connection));
    return ok;
}

QString describeConnectionFailure(const CentralSettings &settings, const QString &libpqMessage)
{
    const QString where = QStringLiteral("%1:%2").arg(settings.host).arg(settings.port);
    // Only the first line of libpq's message is kept as the detail.
    const QString detail = libpqMessage.section(u'\n', 0, 0);
    const auto has = [&](const char *text) { return libpqMessage.contains(QLatin1String(text), Qt::CaseInsensitive); };
    // The tests are matched without regard to case and in order, so an authentication failure wins
    // over a generic one. A message containing "database \"x\" does not exist" gets the database
    // sentence, and open's own "timeout expired" falls under an unreachable host.
    if (has("password authentication failed") || has("authentication failed") || has("no password supplied")
        || has("no pg_hba.conf entry") || has("password is required"))
        return QStringLiteral("Authentication failed for user %1 on %2 (%3).")
            .arg(settings.user.isEmpty() ? QStringLiteral("(default)") : settings.user, where, detail);
    if (has("database \"") && has("does not exist"))
        return QStringLiteral("The database %1 does not exist on %2.").arg(settings.database, where);
    if (has("permission denied"))
        return QStringLiteral("Missing rights on %1: %2").arg(where, detail);
    if (has("could not connect") || has("connection refused") || has("could not translate host name")
        || has("timeout expired") || has("no route to host") || has("network is unreachable"))
        return QStringLiteral("The host %1 cannot be reached (%2).").arg(where, detail);
    return QStringLiteral("The connection to %1 failed: %2").arg(where, detail);
}

QString centralConnectionProblem(const CentralSettings &settings, const PgLimits &limits, PgInterrupt *interrupt)
{
    // The order is invalid settings, then forwarding switched off, then the connection, then the
    // central schema, so each check can rely on the ones before it.
    const QString invalid = centralSettingsProblem(settings);
    if (!invalid.isEmpty())
        return invalid;
    if (!settings.isOn())
        return QStringLiteral("No host is set: forwarding is off.");
    QString failure;
    const std::unique_ptr<PgConnection> connection = PgConnection::open(settings, &failure, limits, interrupt);
    if (!connection)
        return failure;
    return CentralSchema(*connection).readiness(settings.user.isEmpty() ? QStringLiteral("(default)") : settings.user);
}

// 42501 is PostgreSQL's insufficient_privilege.
bool isMissingRights(const QString &sqlState) { return sqlState == QLatin1String("42501"); }

} // namespace plova
