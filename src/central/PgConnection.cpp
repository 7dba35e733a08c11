#include "PgConnection.h"

#include "CentralSchema.h"
#include "CentralSettings.h"

#include <libpq-fe.h>
#include <vector>

namespace plova {

struct PgConnection::Result
{
    std::unique_ptr<PGresult, decltype(&PQclear)> result;
    ExecStatusType status;
};

namespace {

QString trimmedMessage(const char *text) { return QString::fromUtf8(text).trimmed(); }

} // namespace

std::unique_ptr<PgConnection> PgConnection::open(const CentralSettings &settings, QString *failure, int timeoutSeconds)
{
    const QByteArray host = settings.host.toUtf8();
    const QByteArray port = QByteArray::number(settings.port);
    const QByteArray database = settings.database.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray sslMode = settings.sslMode.toUtf8();
    const QByteArray timeout = QByteArray::number(timeoutSeconds);
    std::vector<const char *> keywords{
        "host", "port", "dbname", "sslmode", "connect_timeout", "client_encoding", "application_name"};
    std::vector<const char *> values{host.constData(),    port.constData(), database.constData(), sslMode.constData(),
                                     timeout.constData(), "UTF8",           "plova-temperature"};
    // An empty user leaves libpq's own choice (PGUSER, the login name).
    if (!user.isEmpty()) {
        keywords.push_back("user");
        values.push_back(user.constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0: the database name is a name, never a connection string.
    pg_conn *connection = PQconnectdbParams(keywords.data(), values.data(), 0);
    if (connection && PQstatus(connection) == CONNECTION_OK)
        return std::unique_ptr<PgConnection>(new PgConnection(connection));
    const QString message = connection ? trimmedMessage(PQerrorMessage(connection)) : QStringLiteral("out of memory");
    PQfinish(connection);
    if (failure)
        *failure = describeConnectionFailure(settings, message);
    return nullptr;
}

PgConnection::PgConnection(pg_conn *connection)
    : m_connection(connection)
{
    // The server's notices ("already exists, skipping") are not news.
    PQsetNoticeProcessor(
        m_connection, [](void *, const char *) {}, nullptr);
}

PgConnection::~PgConnection() { PQfinish(m_connection); }

void PgConnection::rollback()
{
    if (PQtransactionStatus(m_connection) != PQTRANS_IDLE)
        exec(QStringLiteral("ROLLBACK"));
}

bool PgConnection::isBroken() const { return PQstatus(m_connection) != CONNECTION_OK; }

std::optional<PgConnection::Result> PgConnection::run(const QString &statement, const QStringList &params)
{
    std::vector<QByteArray> texts;
    std::vector<const char *> values;
    texts.reserve(size_t(params.size()));
    for (const QString &param : params) {
        texts.push_back(param.toUtf8());
        values.push_back(param.isNull() ? nullptr : texts.back().constData());
    }
    Result result{{PQexecParams(m_connection, statement.toUtf8().constData(), int(values.size()), nullptr,
                                values.data(), nullptr, nullptr, 0),
                   &PQclear},
                  PGRES_FATAL_ERROR};
    result.status = result.result ? PQresultStatus(result.result.get()) : PGRES_FATAL_ERROR;
    if (result.status == PGRES_COMMAND_OK || result.status == PGRES_TUPLES_OK) {
        m_lastError.clear();
        m_lastSqlState.clear();
        return result;
    }
    m_lastError = trimmedMessage(PQerrorMessage(m_connection));
    m_lastSqlState =
        result.result ? QString::fromLatin1(PQresultErrorField(result.result.get(), PG_DIAG_SQLSTATE)) : QString();
    return std::nullopt;
}

bool PgConnection::exec(const QString &statement, const QStringList &params)
{
    return run(statement, params).has_value();
}

std::optional<QList<QStringList>> PgConnection::query(const QString &statement, const QStringList &params)
{
    const std::optional<Result> result = run(statement, params);
    if (!result)
        return std::nullopt;
    PGresult *rows = result->result.get();
    QList<QStringList> table;
    const int rowCount = PQntuples(rows);
    const int columns = PQnfields(rows);
    table.reserve(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        QStringList line;
        for (int column = 0; column < columns; ++column)
            line << (PQgetisnull(rows, row, column)
                         ? QString()
                         : QString::fromUtf8(PQgetvalue(rows, row, column), PQgetlength(rows, row, column)));
        table << line;
    }
    return table;
}

bool PgConnection::copyIn(const QString &copyStatement, const QByteArray &data)
{
    std::unique_ptr<PGresult, decltype(&PQclear)> start(PQexec(m_connection, copyStatement.toUtf8().constData()),
                                                        &PQclear);
    if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN) {
        m_lastError = trimmedMessage(PQerrorMessage(m_connection));
        m_lastSqlState = start ? QString::fromLatin1(PQresultErrorField(start.get(), PG_DIAG_SQLSTATE)) : QString();
        return false;
    }
    const bool sent = PQputCopyData(m_connection, data.constData(), int(data.size())) == 1;
    PQputCopyEnd(m_connection, sent ? nullptr : "the data could not be sent");
    bool ok = sent;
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
    const QString detail = libpqMessage.section(u'\n', 0, 0);
    const auto has = [&](const char *text) { return libpqMessage.contains(QLatin1String(text), Qt::CaseInsensitive); };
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

QString centralConnectionProblem(const CentralSettings &settings)
{
    const QString invalid = centralSettingsProblem(settings);
    if (!invalid.isEmpty())
        return invalid;
    if (!settings.isOn())
        return QStringLiteral("No host is set: forwarding is off.");
    QString failure;
    const std::unique_ptr<PgConnection> connection = PgConnection::open(settings, &failure);
    if (!connection)
        return failure;
    CentralSchema schema(*connection);
    const QString problem = schema.ensure();
    if (!problem.isEmpty())
        return problem;
    const auto rights = connection->query(QStringLiteral("SELECT has_table_privilege('rfidiodata', 'INSERT')"
                                                         " AND has_table_privilege('alarmevent', 'INSERT')"
                                                         " AND has_table_privilege('centraltag', 'INSERT, UPDATE')"));
    if (!rights || rights->value(0).value(0) != QLatin1String("t"))
        return QStringLiteral("Missing rights: user %1 may not add rows to the central tables.")
            .arg(settings.user.isEmpty() ? QStringLiteral("(default)") : settings.user);
    return QString();
}

bool isMissingRights(const QString &sqlState) { return sqlState == QLatin1String("42501"); }

} // namespace plova
