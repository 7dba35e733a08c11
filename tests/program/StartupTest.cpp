/*
 * Tests program start-up. AppPaths::under derives every file path from a documents folder.
 * runStartup creates the data folder and the data log on the first run and leaves them alone on
 * later runs. prepareDataFolder gives up without effect when the folder cannot be made. The
 * first-start test relies on the test environment placing the documents location under
 * test::testHome, so it begins from an empty tree.
 */
#include "program/Startup.h"

#include "datalog/AlarmJournal.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace plova;

namespace {

TEST(AppPathsTest, BuildsEveryFileBelowTheDataFolder)
{
    struct Case
    {
        QString documents;
        QString dataFolder;
    } cases[] = {
        {"/home/u/Documents", "/home/u/Documents/ORVEN/Temperature/"},
        {"/home/u/Documents/", "/home/u/Documents/ORVEN/Temperature/"},
        {"", "/ORVEN/Temperature/"},
    };
    // A trailing slash on the documents folder is not doubled, and an empty documents folder makes
    // every path start at the root.
    for (const Case &c : cases) {
        const AppPaths paths = AppPaths::under(c.documents);
        EXPECT_EQ(paths.dataFolder, c.dataFolder);
        EXPECT_EQ(paths.settingsFile, c.dataFolder + "ORMX530.ini");
        EXPECT_EQ(paths.dataLogFile, c.dataFolder + "ORMX530.db");
        EXPECT_EQ(paths.defaultCsv, c.dataFolder + "Plova.csv");
    }
}

TEST(StartupTest, FirstStartCreatesTheDataFolderAndTheDataLog)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(documents.startsWith(test::testHome()));
    // Ensures a real first start: nothing exists under ORVEN yet.
    ASSERT_FALSE(QFileInfo::exists(documents + "/ORVEN"));

    const AppPaths paths = runStartup();
    EXPECT_EQ(paths.dataFolder, documents + "/ORVEN/Temperature/");
    EXPECT_TRUE(QFileInfo(paths.dataFolder).isDir());
    EXPECT_TRUE(QFileInfo(paths.dataLogFile).isFile());

    // A second start keeps what is there.
    const QDateTime created = QFileInfo(paths.dataLogFile).lastModified();
    runStartup();
    // An unchanged modification time shows the second run neither recreated nor rewrote the data
    // log.
    EXPECT_EQ(QFileInfo(paths.dataLogFile).lastModified(), created);
    // The alarm journal's table came with it.
    AlarmEvent event;
    event.time = QDateTime::currentDateTime();
    EXPECT_TRUE(AlarmJournal(paths.dataLogFile).record(event));
}

TEST(StartupTest, UnusableDocumentsFolderIsSwallowed)
{
    // A plain file where the documents folder should be: nothing below it can
    // be created.
    const QString blocker = test::freshFolder() + "/Documents";
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const AppPaths paths = AppPaths::under(blocker);
    // prepareDataFolder returns normally; nothing is created and the blocking file stays as it
    // was.
    prepareDataFolder(paths);
    EXPECT_FALSE(QFileInfo::exists(paths.dataFolder));
    EXPECT_FALSE(QFileInfo::exists(paths.dataLogFile));
    EXPECT_TRUE(QFileInfo(blocker).isFile());
}

} // namespace
