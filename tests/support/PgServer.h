#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace plova::test {

// A PostgreSQL server of the test's own: a fresh cluster in a temporary
// folder, listening on a free loopback port only, run as "nobody" when the
// test runs as root (the server refuses root). The superuser is kUser with
// kPassword (password logins only); the database kDatabase exists.
class PgServer
{
public:
    static constexpr const char *kUser = "plova";
    static constexpr const char *kPassword = "station-secret";
    static constexpr const char *kDatabase = "plova";

    PgServer();
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // initdb, start and the database; false with error() when any fails.
    bool setUp();
    bool start();
    // A fast shutdown: clients are cut off, as when the server goes away.
    void stop();
    bool isRunning() const { return m_server.state() != QProcess::NotRunning; }

    int port() const { return m_port; }
    const QString &error() const { return m_error; }
    // Runs SQL as the superuser through psql; its output, or a null string
    // (with error()) when it fails.
    QString psql(const QString &sql, const QString &database = QString::fromLatin1(kDatabase));
    // Path of a server program (initdb, postgres, psql) of the newest version installed.
    static QString program(const QString &name);

private:
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr);
    void dropPrivileges(QProcess &process) const;

    QTemporaryDir m_folder;
    QProcess m_server;
    int m_port = 0;
    QString m_error;
};

} // namespace plova::test
