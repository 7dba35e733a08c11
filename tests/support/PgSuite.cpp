/*
 * Gives each test of a PgSuite fixture a running server and an empty database of its own. The
 * first SetUp builds and sets up the server shared by the suite. Later SetUps restart it if a test
 * stopped it.
 */
#include "support/PgSuite.h"

namespace plova::test {

std::unique_ptr<PgServer> PgSuite::s_server;
bool PgSuite::s_ready = false;

void PgSuite::TearDownTestSuite()
{
    s_server.reset();
    s_ready = false;
}

void PgSuite::SetUp()
{
    if (!s_server) {
        s_server = std::make_unique<PgServer>();
        s_ready = s_server->setUp();
    }
    // A failed first setUp leaves s_ready false, so every later test of the suite fails here
    // instead of trying again.
    ASSERT_TRUE(s_ready) << qPrintable(s_server->error());
    if (!s_server->isRunning()) {
        ASSERT_TRUE(s_server->start()) << qPrintable(s_server->error());
    }
    qputenv("PGPASSWORD", PgServer::kPassword);
    static int databases = 0;
    m_database = QStringLiteral("test_%1").arg(++databases);
    ASSERT_FALSE(s_server->psql("CREATE DATABASE " + m_database, QStringLiteral("postgres")).isNull())
        << qPrintable(s_server->error());
}

} // namespace plova::test
