/*
 * Checks that loadActiveReader turns the READER value of the MAIN section into an ActiveReader,
 * and that activeReaderText shows it. Each case writes one stored string into the same file, loads
 * it into a reader filled with stale values, then compares every field and the display text. A
 * second test covers a settings file that is missing or cannot be made.
 */
#include "settings/ActiveReader.h"
#include "settings/IniFile.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace plova;

namespace {

struct ReaderCase
{
    const char *stored;
    bool loaded;
    const char *key;
    const char *name;
    int linkMode;
    const char *address;
    const char *parameter;
    const char *text;
};

TEST(ActiveReaderTest, LoadsTheStoredReaderField)
{
    // Eight comma fields are needed. A third field of exactly 1 gives TcpMode, with only the fifth
    // field as parameter. Any other value, such as 2 or " 1" with its blank, gives SerialMode,
    // with fields five to eight joined. A ninth field is dropped, and seven fields or none fail.
    const ReaderCase cases[] = {
        {"NAME002,Reader002,1,192.168.1.101,5001,0,0,0", true, "NAME002", "Reader002", TcpMode, "192.168.1.101", "5001",
         "        Reader002[192.168.1.101:5001]"},
        {"NAME001,Reader001,0,COM1,115200,n,8,1", true, "NAME001", "Reader001", SerialMode, "COM1", "115200,n,8,1",
         "        Reader001[COM1:115200,n,8,1]"},
        {"NAME003,Lab reader 2,0,/dev/ttyUSB0,9600,e,8,1,extra", true, "NAME003", "Lab reader 2", SerialMode,
         "/dev/ttyUSB0", "9600,e,8,1", "        Lab reader 2[/dev/ttyUSB0:9600,e,8,1]"},
        {"NAME004,R,2,COM2,9600,n,8,1", true, "NAME004", "R", SerialMode, "COM2", "9600,n,8,1",
         "        R[COM2:9600,n,8,1]"},
        {"NAME005,R, 1,host,5001,0,0,0", true, "NAME005", "R", SerialMode, "host", "5001,0,0,0",
         "        R[host:5001,0,0,0]"},
        {"NAME001,Reader001,0,COM1,115200,n,8", false, "", "", SerialMode, "", "", ""},
        {"", false, "", "", SerialMode, "", "", ""},
    };
    const IniFile settings(test::freshFolder() + QStringLiteral("/ORMX530.ini"));
    for (const ReaderCase &c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(settings.writeString("MAIN", "READER", c.stored));
        // The stale values prove that loading replaces every field, and that a failed load leaves
        // them empty with SerialMode.
        ActiveReader reader{"NAME009", "stale", TcpMode, "old", "1"};
        EXPECT_EQ(loadActiveReader(settings, reader), c.loaded);
        EXPECT_EQ(reader.key, c.key);
        EXPECT_EQ(reader.name, c.name);
        EXPECT_EQ(reader.linkMode, c.linkMode);
        EXPECT_EQ(reader.address, c.address);
        EXPECT_EQ(reader.parameter, c.parameter);
        EXPECT_EQ(activeReaderText(reader), c.text);
    }
}

TEST(ActiveReaderTest, MissingSettingsFileIsCreatedEmptyAndGivesNoReader)
{
    const IniFile settings(test::freshFolder() + QStringLiteral("/ORMX530.ini"));
    ActiveReader reader{"NAME001", "stale", TcpMode, "host", "5001"};
    EXPECT_FALSE(loadActiveReader(settings, reader));
    EXPECT_FALSE(reader.isSet());
    // A missing file is created by the failed load, but an unreachable folder is not.
    EXPECT_TRUE(settings.exists());

    const IniFile unusable(test::freshFolder() + QStringLiteral("/missing/ORMX530.ini"));
    EXPECT_FALSE(loadActiveReader(unusable, reader));
    EXPECT_FALSE(unusable.exists());
}

} // namespace
