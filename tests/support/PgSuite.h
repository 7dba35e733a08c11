#pragma once

#include "support/PgServer.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace plova::test {

// A fixture for tests against a real PostgreSQL server of their own: one
// server for all the tests of the suite (set up by the first, started again
// for any test after one that stopped it), a fresh database for each test,
// and PGPASSWORD set so libpq logs in as the server's superuser.
class PgSuite : public ::testing::Test
{
protected:
    static void TearDownTestSuite();
    void SetUp() override;

    static PgServer &server() { return *s_server; }
    // The test's own database, empty when the test starts.
    const QString &database() const { return m_database; }
    // Runs SQL as the superuser in the test's database; its output, or a null
    // string when it fails (the reason in server().error()).
    QString psql(const QString &sql) { return s_server->psql(sql, m_database); }

private:
    static std::unique_ptr<PgServer> s_server;
    static bool s_ready;
    QString m_database;
};

} // namespace plova::test
