#include "registry/ClearTagsAndReadings.h"

#include "datalog/DataLog.h"
#include "datalog/SqliteDb.h"
#include "support/FileSizeLimit.h"
#include "support/LogRowWriter.h"
#include "support/SqliteRows.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

using namespace plova;

namespace {

class ClearTagsAndReadingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataLog(logPath).createIfMissing();
        test::LogRowWriter rows(logPath);
        for (int second = 0; second < 3; ++second)
            ASSERT_TRUE(rows.add(
                {"Fridge", "0123456789ABCDEF", "2026-03-01", QStringLiteral("10:00:0%1").arg(second), 4.5, 50.0}));
    }

    void writeSettings(int tags)
    {
        QByteArray bytes = "[MAIN]\nREADER=NAME001\n[Tag]\n";
        for (int i = 1; i <= tags; ++i)
            bytes += QString::asprintf("%04d=NAME001,Tag %d,0123456789AB%04X\n", i, i, i).toLatin1();
        test::writeBytes(settingsPath, bytes);
    }

    QByteArray settingsBytes() const { return test::fileBytes(settingsPath); }

    int readings() const
    {
        const QString count = test::sqlValue(logPath, QStringLiteral("SELECT COUNT(*) FROM RFIDIOData"));
        return count.isNull() ? -1 : count.toInt();
    }

    // Room for a short settings file but not for the log pages of the
    // deletion. The viewer is open meanwhile, so the data log's shared
    // memory exists and opening it needs no room.
    ClearOutcome clearOnAFullDisk()
    {
        SqliteDb viewer(logPath, SqliteDb::Mode::ReadOnly);
        EXPECT_TRUE(viewer.exec(QStringLiteral("SELECT COUNT(*) FROM RFIDIOData")));
        test::FileSizeLimit fullDisk(1024);
        return clearTagsAndReadings(settingsPath, logPath);
    }

    QString folder = test::freshFolder(QStringLiteral("clear"));
    QString settingsPath = folder + QStringLiteral("/ORMX530.ini");
    QString logPath = folder + QStringLiteral("/ORMX530.db");
};

TEST_F(ClearTagsAndReadingsTest, ClearsTagsAndReadingsTogether)
{
    writeSettings(2);
    const ClearOutcome outcome = clearTagsAndReadings(settingsPath, logPath);
    EXPECT_TRUE(outcome.tagsRemoved);
    EXPECT_TRUE(outcome.readingsRemoved);
    EXPECT_TRUE(outcome.failure.isEmpty());
    EXPECT_EQ(settingsBytes(), "[MAIN]\nREADER=NAME001\n");
    EXPECT_EQ(readings(), 0);

    // Without a data log there are only tags to clear.
    QFile::remove(logPath);
    writeSettings(1);
    EXPECT_TRUE(clearTagsAndReadings(settingsPath, logPath).tagsRemoved);
    EXPECT_EQ(settingsBytes(), "[MAIN]\nREADER=NAME001\n");
    EXPECT_FALSE(QFile::exists(logPath));
}

// Each way one part can fail leaves both parts as they were and says why.
TEST_F(ClearTagsAndReadingsTest, WhatCannotBeClearedKeepsEverythingAndSaysSo)
{
    const struct
    {
        const char *what;
        int tags;
        std::function<ClearOutcome()> clear;
        const char *says;
    } cases[] = {
        {"another program writes to the data log", 2,
         [this] {
             SqliteDb holder(logPath, SqliteDb::Mode::ReadWrite);
             EXPECT_TRUE(holder.exec(QStringLiteral("BEGIN IMMEDIATE")));
             return clearTagsAndReadings(settingsPath, logPath);
         },
         "The data log is in use by another program. Nothing was cleared. Try again once it is free."},
        // A folder where the new settings file would be made.
        {"the settings file cannot be saved", 2,
         [this] {
             QDir().mkpath(settingsPath + QStringLiteral(".new"));
             const ClearOutcome outcome = clearTagsAndReadings(settingsPath, logPath);
             QDir().rmdir(settingsPath + QStringLiteral(".new"));
             return outcome;
         },
         "Cannot save "},
        // The shorter settings file fits, the deletion's log pages do not, and
        // the settings go back as they were.
        {"the deletion cannot be committed", 2, [this] { return clearOnAFullDisk(); },
         "The data log cannot be cleared ("},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeSettings(c.tags);
        const QByteArray before = settingsBytes();
        const ClearOutcome outcome = c.clear();
        EXPECT_FALSE(outcome.tagsRemoved);
        EXPECT_FALSE(outcome.readingsRemoved);
        EXPECT_TRUE(outcome.failure.startsWith(QLatin1String(c.says))) << outcome.failure.toStdString();
        EXPECT_TRUE(outcome.failure.contains(QLatin1String("Nothing was cleared."))) << outcome.failure.toStdString();
        EXPECT_EQ(settingsBytes(), before);
        EXPECT_EQ(readings(), 3);
    }
}

// Settings too long to be put back once the deletion is refused: the tags are
// gone and the outcome says that the readings stayed.
TEST_F(ClearTagsAndReadingsTest, SettingsThatCannotBePutBackAreReported)
{
    writeSettings(40);
    const ClearOutcome outcome = clearOnAFullDisk();
    EXPECT_TRUE(outcome.tagsRemoved);
    EXPECT_FALSE(outcome.readingsRemoved);
    EXPECT_TRUE(outcome.failure.contains(QLatin1String("the data log keeps its readings")))
        << outcome.failure.toStdString();
    EXPECT_EQ(settingsBytes(), "[MAIN]\nREADER=NAME001\n");
    EXPECT_EQ(readings(), 3);
}

} // namespace
