/*
 * Serves the site: login and logout, static pages from the resources, and JSON or CSV data read
 * over each visitor's own database connection. handleRequest() runs on the server's thread, finds
 * the session from the cookie and routes the request. Work that talks to the database (opening a
 * login's connection, reading data) runs on m_pool, and its answer is queued back to the server's
 * thread, where m_sessions and the responders are used. A session's calls are serialized by its
 * calls mutex; a session whose connection is found gone is marked lost and dropped at its next
 * request. Every answer goes out through answer(), which adds the security headers.
 */
#include "web/WebServer.h"

#include "central/CentralSession.h"
#include "central/PgConnection.h"
#include "platform/FileReplace.h"
#include "web/HttpParts.h"
#include "web/TagRangeOutput.h"
#include "web/WebQueries.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QUrlQuery>

namespace plova {

namespace {

using Status = QHttpServerResponder::StatusCode;

const QByteArray kCookie = "plova_session";

// Only the site's own scripts, styles and requests; no frames, no plugins.
const QByteArray kContentPolicy = "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self';"
                                  " connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

// Pages a visitor without a session may load: the login form and what it uses.
const QStringList kOpenFiles{QStringLiteral("style.css"), QStringLiteral("login.js"),
                             QStringLiteral("plova-temperature.svg")};

// Each page's file among the resources.
const QHash<QString, QString> kPages{{QStringLiteral("/"), QStringLiteral("dashboard.html")},
                                     {QStringLiteral("/chart"), QStringLiteral("chart.html")},
                                     {QStringLiteral("/journal"), QStringLiteral("journal.html")},
                                     {QStringLiteral("/audit"), QStringLiteral("audit.html")}};

// The server waits no longer on the central database for a page.
constexpr PgLimits kLimits{5, 30, 5000};
// Points the chart is read for: about one bucket per pixel column of a wide page.
constexpr int kChartColumns = 1200;
// Requests of several sessions waiting on the server at once.
constexpr int kWorkThreads = 8;

// 303 See Other makes the browser follow with a GET, so a posted login or logout is not sent again
// on reload.
QHttpServerResponse redirect(const QByteArray &to)
{
    QHttpServerResponse response(Status::SeeOther);
    response.setHeader("Location", to);
    return response;
}

QHttpServerResponse json(const QJsonDocument &document, Status status = Status::Ok)
{
    // Compact JSON with the given status, 200 unless stated.
    return QHttpServerResponse("application/json", document.toJson(QJsonDocument::Compact), status);
}

QHttpServerResponse problemResponse(const QString &problem, Status status)
{
    return json(QJsonDocument(QJsonObject{{QStringLiteral("error"), problem}}), status);
}

QString mimeTypeOf(const QString &name)
{
    // Any other name, .html included, is served as HTML.
    if (name.endsWith(QLatin1String(".js")))
        return QStringLiteral("text/javascript; charset=utf-8");
    if (name.endsWith(QLatin1String(".css")))
        return QStringLiteral("text/css; charset=utf-8");
    if (name.endsWith(QLatin1String(".svg")))
        return QStringLiteral("image/svg+xml");
    return QStringLiteral("text/html; charset=utf-8");
}

ListFilter listFilterFrom(const QUrlQuery &query)
{
    // A key missing from the query gives an empty field.
    return {query.queryItemValue(QStringLiteral("station"), QUrl::FullyDecoded),
            query.queryItemValue(QStringLiteral("tag"), QUrl::FullyDecoded),
            query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded)};
}

// The answer to a request that could not be read: 401 once the session's
// connection is gone (the session ends with it), else 502 with the reason.
QHttpServerResponse failure(WebSession &session, const QString &problem)
{
    // A non-empty session problem is taken as a lost connection; marking the session lost makes
    // handleRequest() drop it at the next request.
    if (!session.central->problem().isEmpty()) {
        session.lost = true;
        return problemResponse(session.central->problem() + QStringLiteral(" Log in again."), Status::Unauthorized);
    }
    return problemResponse(problem, Status::BadGateway);
}

// Runs `read` over the session's connection, one call at a time.
template<typename Read>
QHttpServerResponse overConnection(const std::shared_ptr<WebSession> &session, const QString &what, Read read)
{
    // Holds the session's mutex so two requests of one session never use its connection at once.
    // If read never runs, error stays empty and failure() decides from the session's problem.
    const std::lock_guard lock(session->calls);
    QString error;
    std::optional<QHttpServerResponse> response;
    session->central->run([&](PgConnection &server) {
        if (const auto result = read(server))
            response.emplace(json(QJsonDocument(*result)));
        else
            error = QStringLiteral("Could not read %1: %2").arg(what, server.lastError());
    });
    return response ? std::move(*response) : failure(*session, error);
}

} // namespace

// The session lifetime is computed in milliseconds in 64 bits: 30 minutes gives 1,800,000.
WebServer::WebServer(WebSettings settings, std::function<void(const QString &)> log)
    : m_settings(std::move(settings)),
      m_log(std::move(log)),
      m_sessions(qint64(m_settings.sessionMinutes) * 60 * 1000)
{
    // Data reads and logins share this pool; requests beyond kWorkThreads wait in its queue.
    m_pool.setMaxThreadCount(kWorkThreads);
    // Idle sessions are dropped every 30 seconds, on this object's thread.
    m_idleSweep.setInterval(30 * 1000);
    connect(&m_idleSweep, &QTimer::timeout, this, [this] { m_sessions.dropIdle(); });
    m_idleSweep.start();
}

WebServer::~WebServer() = default;

quint16 WebServer::start(QString *problem)
{
    *problem = webListenProblem(m_settings);
    // A listen problem from the settings stops start() before any file is read; 0 means not
    // listening.
    if (!problem->isEmpty())
        return 0;
    // A missing chart script is logged, not fatal; staticFile() then answers 404 for chart.js.
    if (const auto script = readWholeFile(m_settings.chartScript))
        m_chartScript = *script;
    else
        m_log(QStringLiteral("Cannot read the chart script %1: charts stay empty.").arg(m_settings.chartScript));
    if (m_settings.usesTls()) {
        const auto certificate = readWholeFile(m_settings.certificateFile);
        const auto key = readWholeFile(m_settings.keyFile);
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certificate.value_or(QByteArray()));
        // The key is parsed both as RSA and as EC; the RSA one is used when both parse.
        const QSslKey privateKey(key.value_or(QByteArray()), QSsl::Rsa);
        const QSslKey ecKey(key.value_or(QByteArray()), QSsl::Ec);
        if (chain.isEmpty()) {
            *problem = QStringLiteral("Cannot read a certificate from %1.").arg(m_settings.certificateFile);
            return 0;
        }
        if (privateKey.isNull() && ecKey.isNull()) {
            *problem = QStringLiteral("Cannot read a private key from %1.").arg(m_settings.keyFile);
            return 0;
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(privateKey.isNull() ? ecKey : privateKey);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        sslSetup(tls);
    }
    // listen() gives the port it listens on, or 0 on failure.
    const quint16 port = listen(m_settings.address, quint16(m_settings.port));
    if (port == 0)
        *problem =
            QStringLiteral("Cannot listen on %1 port %2.").arg(m_settings.address.toString()).arg(m_settings.port);
    return port;
}

bool WebServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const QString path = request.url().path();
    const bool isGet = request.method() == QHttpServerRequest::Method::Get;
    const bool isPost = request.method() == QHttpServerRequest::Method::Post;
    // No Cookie header, or no session cookie in it, gives an empty token and no lookup.
    const QByteArray token = cookieValue(headerValue(request.headers(), "Cookie"), kCookie);
    std::shared_ptr<WebSession> session = token.isEmpty() ? nullptr : m_sessions.find(token);
    // A session marked lost by failure() is removed here, and the request goes on as one without a
    // session.
    if (session && session->lost) {
        m_sessions.remove(token);
        session.reset();
    }
    // "/static/" has 8 characters, so "/static/style.css" gives "style.css"; any other path gives
    // an empty name.
    const QString fileName = path.startsWith(QLatin1String("/static/")) ? path.mid(8) : QString();
    // The path only: a query holds filters, never a secret, but need not be kept.
    m_log(QStringLiteral("%1 %2 (%3)")
              .arg(isGet    ? QStringLiteral("GET")
                   : isPost ? QStringLiteral("POST")
                            : QStringLiteral("other"),
                   path, session ? session->user : QStringLiteral("no session")));

    // The order of the tests matters: login and the open files come before the session check so a
    // visitor can log in, and everything after it needs a session.
    if (path == QLatin1String("/login") && isPost) {
        logIn(request, socket);
        return true;
    }
    if (path == QLatin1String("/login") && isGet) {
        // A visitor who is already logged in is sent on to the dashboard.
        answer(session ? redirect("/") : staticFile(QStringLiteral("login.html")), makeResponder(request, socket));
        return true;
    }
    if (isGet && kOpenFiles.contains(fileName)) {
        answer(staticFile(fileName), makeResponder(request, socket));
        return true;
    }
    if (!session) {
        // A page goes to the login; data is refused.
        const bool isPage = isGet && (kPages.contains(path) || !fileName.isEmpty());
        answer(isPage ? redirect("/login") : problemResponse(QStringLiteral("Not logged in."), Status::Unauthorized),
               makeResponder(request, socket));
        return true;
    }
    // Logout answers only to POST; a GET of /logout falls through to the end.
    if (path == QLatin1String("/logout") && isPost) {
        answer(logOut(token), makeResponder(request, socket));
        return true;
    }
    if (isGet && kPages.contains(path)) {
        answer(staticFile(kPages.value(path)), makeResponder(request, socket));
        return true;
    }
    if (isGet && !fileName.isEmpty()) {
        answer(staticFile(fileName), makeResponder(request, socket));
        return true;
    }
    if (isGet) {
        // The query is read again as form text so '+' means a space; an unknown path gives an
        // empty Work.
        if (Work work = dataWork(path, formFields(request.url().query(QUrl::FullyEncoded).toLatin1()), session)) {
            answerLater(request, socket, std::move(work));
            return true;
        }
    }
    // false reports the request as not handled here.
    return false;
}

void WebServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    answer(QHttpServerResponse("text/plain; charset=utf-8", "Not found.\n", Status::NotFound),
           makeResponder(request, socket));
}

QHttpServerResponse WebServer::staticFile(const QString &name) const
{
    // chart.js comes from the file read at start, not from the resources.
    if (name == QLatin1String("chart.js"))
        return m_chartScript.isEmpty() ? QHttpServerResponse(Status::NotFound)
                                       : QHttpServerResponse(mimeTypeOf(name).toUtf8(), m_chartScript);
    // Only names of the site's own resources; a path with slashes finds none.
    if (name.contains(QLatin1Char('/')))
        return QHttpServerResponse(Status::NotFound);
    // Resource names sit under :/web/, so a name not among them gives 404.
    QFile file(QStringLiteral(":/web/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QHttpServerResponse(Status::NotFound);
    return QHttpServerResponse(mimeTypeOf(name).toUtf8(), file.readAll());
}

void WebServer::logIn(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Both fields come from the url-encoded body; a missing or empty one goes straight back to the
    // login with ?failed and no database call.
    const QString user = formField(request.body(), QStringLiteral("user"));
    QByteArray password = formField(request.body(), QStringLiteral("password")).toUtf8();
    if (user.isEmpty() || password.isEmpty()) {
        answer(redirect("/login?failed"), makeResponder(request, socket));
        return;
    }
    CentralSettings central = m_settings.central;
    central.user = user;
    // The responder sits behind a shared_ptr so the worker and the queued lambda can both hold it;
    // QPointer notices if the socket is deleted while the login waits.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    QPointer<QTcpSocket> alive(socket);
    m_pool.start([this, central, password, responder, alive]() mutable {
        QString failure;
        // The visitor's own user and password open the connection, so the database decides the
        // login.
        std::unique_ptr<PgConnection> server = PgConnection::open(central, &failure, kLimits, nullptr, password);
        // The password copy is zeroed as soon as the connection attempt is over.
        password.fill('\0');
        auto session = std::make_shared<WebSession>();
        session->user = central.user;
        if (server)
            session->central = std::make_shared<CentralSession>(central, kLimits, std::move(server));
        // The result goes back to the server's thread by a queued call, and m_sessions and the
        // responder are touched only there.
        QMetaObject::invokeMethod(
            this,
            [this, session, failure, responder, alive] {
                if (!session->central) {
                    m_log(QStringLiteral("login refused for %1: %2").arg(session->user, failure));
                    // If the socket closed meanwhile, nothing is written.
                    if (alive)
                        answer(redirect("/login?failed"), std::move(*responder));
                    return;
                }
                m_log(QStringLiteral("login: %1").arg(session->user));
                QHttpServerResponse response = redirect("/");
                // add() stores the session and returns the token the cookie carries.
                response.addHeader("Set-Cookie", sessionCookie(kCookie, m_sessions.add(session)));
                if (alive)
                    answer(std::move(response), std::move(*responder));
            },
            Qt::QueuedConnection);
    });
}

QHttpServerResponse WebServer::logOut(const QByteArray &token)
{
    m_sessions.remove(token);
    QHttpServerResponse response = redirect("/login");
    // The emptied cookie with Max-Age=0 makes the browser drop the token as well.
    response.addHeader("Set-Cookie", sessionCookie(kCookie, QByteArray()));
    return response;
}

WebServer::Work WebServer::dataWork(const QString &path, const QUrlQuery &query,
                                    const std::shared_ptr<WebSession> &session) const
{
    if (path == QLatin1String("/api/dashboard")) {
        // Minutes become seconds here, so the work captures only a plain value and the session.
        const int silenceSeconds = m_settings.silenceMinutes * 60;
        return [session, silenceSeconds] {
            return overConnection(session, QStringLiteral("the stations"),
                                  [&](PgConnection &server) { return readDashboard(server, silenceSeconds); });
        };
    }
    if (path == QLatin1String("/api/journal") || path == QLatin1String("/api/audit")) {
        const ListFilter filter = listFilterFrom(query);
        const bool journal = path == QLatin1String("/api/journal");
        return [session, filter, journal] {
            return overConnection(session,
                                  journal ? QStringLiteral("the alarm journal") : QStringLiteral("the audit trail"),
                                  [&](PgConnection &server) {
                                      return journal ? readJournal(server, filter) : readAuditTrail(server, filter);
                                  });
        };
    }
    if (path == QLatin1String("/api/chart") || path == QLatin1String("/api/csv")) {
        // The query is checked here, but a bad one is answered 400 by the work itself.
        const std::optional<RangeRequest> range = rangeRequestFrom(query);
        const bool chart = path == QLatin1String("/api/chart");
        // Each Work holds the session by shared_ptr, so it stays alive until the read ends even if
        // the visitor logs out meanwhile.
        return [session, range, chart] {
            if (!range)
                return problemResponse(QStringLiteral("Choose a tag and a range whose end is not before its start."),
                                       Status::BadRequest);
            // The lock is taken here instead of in overConnection() because readTagChart() and
            // readTagCsv() make their own session calls.
            const std::lock_guard lock(session->calls);
            QString problem;
            if (chart) {
                const auto points = readTagChart(session->central, *range, kChartColumns, &problem);
                return points ? json(QJsonDocument(*points)) : failure(*session, problem);
            }
            const auto csv = readTagCsv(session->central, *range, &problem);
            if (!csv)
                return failure(*session, problem);
            QHttpServerResponse response("text/csv; charset=utf-8", *csv);
            // The browser saves the answer as range.csv instead of showing it.
            response.addHeader("Content-Disposition", "attachment; filename=\"range.csv\"");
            return response;
        };
    }
    // An empty Work tells handleRequest() the path is no data request.
    return {};
}

void WebServer::answerLater(const QHttpServerRequest &request, QTcpSocket *socket, Work work)
{
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    QPointer<QTcpSocket> alive(socket);
    // work() runs on a pool thread; only the queued lambda, on the server's thread, writes the
    // answer.
    m_pool.start([this, work = std::move(work), responder, alive] {
        // The response goes into a shared_ptr so the queued lambda can move it out later.
        auto response = std::make_shared<QHttpServerResponse>(work());
        QMetaObject::invokeMethod(
            this,
            [this, response, responder, alive] {
                if (alive)
                    answer(std::move(*response), std::move(*responder));
            },
            Qt::QueuedConnection);
    });
}

void WebServer::answer(QHttpServerResponse &&response, QHttpServerResponder &&responder) const
{
    // Every answer, files and errors included, gets the same headers: the content policy, no MIME
    // sniffing, no referrer and no caching.
    response.setHeader("Content-Security-Policy", kContentPolicy);
    response.setHeader("X-Content-Type-Options", "nosniff");
    response.setHeader("Referrer-Policy", "no-referrer");
    response.setHeader("Cache-Control", "no-store");
    // Strict-Transport-Security is sent only when the server itself speaks TLS.
    if (m_settings.usesTls())
        response.setHeader("Strict-Transport-Security", "max-age=31536000");
    response.write(std::move(responder));
}

} // namespace plova
