#pragma once

#include "web/WebSessions.h"
#include "web/WebSettings.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QThreadPool>
#include <QTimer>
#include <functional>

class QHttpServerResponse;

namespace plova {

// plova-web's HTTP(S) server: the login, the pages and the data they fetch
// from the central database. Every page and request but the login's needs a
// session; the database work of a request runs on a pool of threads, each
// session's requests one at a time over its own connection.
class WebServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    // Prints one line per event (listening, logins, requests) to `log`; no
    // password or token ever goes there.
    WebServer(WebSettings settings, std::function<void(const QString &)> log);
    ~WebServer() override;

    // Listens as the settings say; 0, with *problem, when it may not or cannot.
    quint16 start(QString *problem);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    using Work = std::function<QHttpServerResponse()>;

    QHttpServerResponse staticFile(const QString &name) const;
    void logIn(const QHttpServerRequest &request, QTcpSocket *socket);
    QHttpServerResponse logOut(const QByteArray &token);
    // A data request of a session; null when `path` is none.
    Work dataWork(const QString &path, const QUrlQuery &query, const std::shared_ptr<WebSession> &session) const;
    // Runs `work` on the pool and answers with its response when done.
    void answerLater(const QHttpServerRequest &request, QTcpSocket *socket, Work work);
    void answer(QHttpServerResponse &&response, QHttpServerResponder &&responder) const;

    WebSettings m_settings;
    std::function<void(const QString &)> m_log;
    QByteArray m_chartScript;
    WebSessions m_sessions;
    QTimer m_idleSweep;
    QThreadPool m_pool; // last: waits for the work of requests before the rest goes
};

} // namespace plova
