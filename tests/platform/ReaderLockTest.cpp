/*
 * Tests ReaderLock, a lock file per reader key in the data folder. Several ReaderLock objects in
 * one process act as separate holders. A second holder of the same key is refused and can read who
 * holds the lock, while a different key locks on its own. Keys are matched regardless of case and
 * turned into a file name that stays inside the folder.
 */
#include "platform/ReaderLock.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace plova {
namespace {

TEST(ReaderLockTest, OneHolderAtATimeWhoIsNamedToTheOthers)
{
    const QString folder = test::freshFolder(QStringLiteral("data")) + u'/';
    ReaderLock window(folder, "NAME001");
    // This key differs from window's only in case, so it contends for the same lock.
    ReaderLock service(folder, "name001");
    ReaderLock otherReader(folder, "NAME002");

    EXPECT_EQ(window.tryTake("plova-temperature"), ReaderLock::Result::Taken);
    EXPECT_EQ(window.tryTake("plova-temperature"), ReaderLock::Result::Taken) << "taking again keeps it";
    EXPECT_EQ(service.tryTake("plova-monitor"), ReaderLock::Result::HeldElsewhere);
    EXPECT_FALSE(service.isHeld());
    EXPECT_EQ(service.holder(),
              QStringLiteral("plova-temperature (process %1)").arg(QCoreApplication::applicationPid()));
    // A different key has its own file, so it is not blocked.
    EXPECT_EQ(otherReader.tryTake("plova-monitor"), ReaderLock::Result::Taken) << "one lock per reader";

    window.release();
    // Once released, the lock can be taken by another holder, whose name then shows as the holder.
    EXPECT_EQ(service.tryTake("plova-monitor"), ReaderLock::Result::Taken);
    EXPECT_TRUE(service.holder().startsWith("plova-monitor (process "));
}

TEST(ReaderLockTest, FileNameStaysInTheDataFolder)
{
    const struct
    {
        const char *key;
        const char *fileName;
    } cases[] = {{"NAME001", "NAME001.lock"}, {"name042", "NAME042.lock"}, {"../../etc/x", "______ETC_X.lock"}};
    // The key is uppercased, and every character other than a letter or digit becomes _. So
    // "../../etc/x" loses its six leading . and / characters to underscores and yields
    // ______ETC_X.
    for (const auto &c : cases)
        EXPECT_EQ(ReaderLock::fileName(c.key), c.fileName) << c.key;
}

TEST(ReaderLockTest, MissingDataFolderDoesNotBlockAPoller)
{
    ReaderLock lock(test::freshFolder(QStringLiteral("data")) + QStringLiteral("/missing/"), "NAME001");
    // A data folder that does not exist still reports Taken, so polling can go on, but nothing is
    // held and no file is created.
    EXPECT_EQ(lock.tryTake("plova-temperature"), ReaderLock::Result::Taken);
    EXPECT_FALSE(lock.isHeld());
    EXPECT_FALSE(QFileInfo::exists(lock.path()));
}

} // namespace
} // namespace plova
