/*
 * Runs a throwaway PostgreSQL server for tests in a temporary folder: setUp() finds the newest
 * installed binaries, writes the password file, runs initdb, picks a loopback port, starts the
 * server and creates the test database. Every child, server or client, drops to "nobody" when the
 * test runs as root. psql() runs a query and tells failure (a null string) from empty output;
 * stop() shuts the server down and the destructor calls it.
 */
#include "support/PgServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace plova::test {

namespace {

int freeLoopbackPort()
{
    // Port 0 lets the system choose a free port; the probe closes when it goes out of scope,
    // leaving the port for the server. 0 when listening fails.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool becomeNobodyIfRoot()
{
    if (geteuid() != 0)
        return true;
    const passwd *nobody = getpwnam("nobody");
    // The order matters: supplementary groups and the group id must change while still root, since
    // after setuid the process can no longer change them.
    return nobody && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
}

} // namespace

PgServer::PgServer()
    : m_folder(QDir::tempPath() + QStringLiteral("/plova-pg-XXXXXX"))
{
}

PgServer::~PgServer() { stop(); }

QString PgServer::program(const QString &name)
{
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Sorted numerically, newest first: "16" comes before "9", unlike text order; names that are
    // not numbers count as 0 and come last.
    std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &version : found) {
        const QString path = versions.filePath(version + QStringLiteral("/bin/") + name);
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

void PgServer::dropPrivileges(QProcess &process) const
{
    // The modifier runs in the child after fork and before exec; if dropping to nobody fails it
    // exits with 126, so the program never runs as root.
    process.setChildProcessModifier([] {
        if (!becomeNobodyIfRoot())
            _exit(126);
    });
}

bool PgServer::run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    dropPrivileges(process);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PGPASSWORD lets the client tools log in under scram-sha-256 without a prompt, and LC_ALL=C
    // keeps their output and messages unlocalized.
    environment.insert(QStringLiteral("PGPASSWORD"), QString::fromLatin1(kPassword));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_folder.path());
    process.start(program, arguments);
    // A time-out, a crash and a nonzero exit are all failures; the message joins the tool's error
    // output with QProcess's error text.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("%1 failed: %2%3")
                      .arg(program, QString::fromLocal8Bit(process.readAllStandardError()), process.errorString());
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return true;
}

bool PgServer::setUp()
{
    if (program(QStringLiteral("initdb")).isEmpty()) {
        m_error = QStringLiteral("PostgreSQL's initdb is not installed (Debian package postgresql)");
        return false;
    }
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString passwordFile = m_folder.filePath(QStringLiteral("password"));
    QFile file(passwordFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(kPassword) < 0)
        return false;
    file.close();
    // When root, the folder and password file are handed to nobody, because initdb runs as nobody
    // and must create the data folder and read the password.
    if (geteuid() == 0) {
        const passwd *nobody = getpwnam("nobody");
        if (!nobody)
            return false;
        for (const QString &path : {m_folder.path(), passwordFile})
            if (chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                return false;
    }
    if (!run(program(QStringLiteral("initdb")),
             {QStringLiteral("-D"), m_folder.filePath(QStringLiteral("data")), QStringLiteral("-U"),
              QString::fromLatin1(kUser), QStringLiteral("--pwfile=") + passwordFile,
              QStringLiteral("--auth=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--no-locale"), QStringLiteral("--no-sync")}))
        return false;
    // The port is picked only after initdb succeeds and is reused by every later psql call.
    m_port = freeLoopbackPort();
    return start()
           && !psql(QStringLiteral("CREATE DATABASE %1").arg(QLatin1String(kDatabase)), QStringLiteral("postgres"))
                   .isNull();
}

bool PgServer::start()
{
    dropPrivileges(m_server);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the log of an earlier start of the same folder.
    m_server.setStandardOutputFile(m_folder.filePath(QStringLiteral("server.log")), QIODevice::Append);
    m_server.start(program(QStringLiteral("postgres")),
                   {QStringLiteral("-D"), m_folder.filePath(QStringLiteral("data")), QStringLiteral("-p"),
                    QString::number(m_port), QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
                    QStringLiteral("-c"), QStringLiteral("unix_socket_directories="), QStringLiteral("-c"),
                    QStringLiteral("fsync=off")});
    if (!m_server.waitForStarted()) {
        m_error = m_server.errorString();
        return false;
    }
    // Ready once it takes a connection and answers a query.
    const QDeadlineTimer deadline(30000);
    // Polls every 100 ms for at most 30 s, and stops early if the server process has exited.
    while (!deadline.hasExpired() && isRunning()) {
        QString output;
        // -X skips psqlrc, -A and -t print just the value, so a ready server prints exactly "1".
        if (run(program(QStringLiteral("psql")),
                {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port),
                 QStringLiteral("-U"), QString::fromLatin1(kUser), QStringLiteral("-d"), QStringLiteral("postgres"),
                 QStringLiteral("-XAtc"), QStringLiteral("SELECT 1")},
                &output)
            && output.trimmed() == QLatin1String("1"))
            return true;
        QThread::msleep(100);
    }
    QFile log(m_folder.filePath(QStringLiteral("server.log")));
    log.open(QIODevice::ReadOnly);
    // The server log becomes the error text, so a failed start shows the server's own messages.
    m_error = QStringLiteral("the server did not start: ") + QString::fromLocal8Bit(log.readAll());
    return false;
}

void PgServer::stop()
{
    if (!isRunning())
        return;
    ::kill(pid_t(m_server.processId()), SIGINT);
    if (!m_server.waitForFinished(30000)) {
        m_server.kill();
        m_server.waitForFinished();
    }
}

QString PgServer::psql(const QString &sql, const QString &database)
{
    QString output;
    // ON_ERROR_STOP=1 makes psql exit nonzero on an SQL error, so run() fails and a null string is
    // returned.
    if (!run(program(QStringLiteral("psql")),
             {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port),
              QStringLiteral("-U"), QString::fromLatin1(kUser), QStringLiteral("-d"), database, QStringLiteral("-v"),
              QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-XAtc"), sql},
             &output))
        return QString();
    // A query with no output gives an empty but non-null string, so callers can tell it from a
    // failure, which is null.
    return output.trimmed().isNull() ? QStringLiteral("") : output.trimmed();
}

} // namespace plova::test
