/*
 * Checks how reader entries under "MX530" in the settings file are parsed, written, listed,
 * numbered and selected. Each stored value holds a name, a link mode and an address, then either
 * four serial line fields or a port followed by three more fields. The fixture gives each test its
 * own settings file and a ReaderStore over it. storeRaw plants values verbatim through IniFile, so
 * the store's own checks are bypassed, while listedNumbers and fileBytes observe what the store
 * did. Refusals are checked by comparing the file's bytes before and after.
 */
#include "registry/ReaderStore.h"

#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace plova;

namespace {

class ReaderStoreTest : public ::testing::Test
{
protected:
    // A fresh folder per fixture instance, so no test sees another's file.
    IniFile settings{test::freshFolder(QStringLiteral("readers")) + QStringLiteral("/ORMX530.ini")};
    // Members are initialised in declaration order, so settings must stay above store, which is
    // built from it.
    ReaderStore store{settings};

    // Writes the value exactly as given under keyFor(number), e.g. 3 gives "NAME003", so entries
    // that write() would refuse, such as one with too few fields, can still be planted.
    void storeRaw(int number, const char *value)
    {
        ASSERT_TRUE(settings.writeString("MX530", ReaderStore::keyFor(number), value));
    }

    // Only entries that loadList accepts appear here, in the order it lists them.
    QList<int> listedNumbers() const
    {
        QList<int> numbers;
        for (const ReaderRow &row : store.loadList())
            numbers << row.number;
        return numbers;
    }

    // A missing or unopenable file reads as empty bytes.
    QByteArray fileBytes() const
    {
        QFile file(settings.path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// A case whose entry is nullopt must be rejected by fromValue; display is checked only when an
// entry parses.
struct EntryCase
{
    const char *stored;
    std::optional<ReaderEntry> entry;
    const char *display;
};

TEST(ReaderEntryTest, ReadsStoredValues)
{
    // Traced: mode 0 keeps the four fields after the address as line settings, mode 1 keeps only
    // the port 5001 and drops the trailing 0,0,0, fields past the seventh are ignored, mode 2
    // reads as serial, and tab and DEL in a name show as U+2409 and U+2421; six fields or an empty
    // value give no entry.
    const EntryCase cases[] = {
        {"Reader001,0,COM1,115200,n,8,1", ReaderEntry{"Reader001", SerialMode, "COM1", "115200,n,8,1"},
         "COM1:115200,n,8,1"},
        {"Reader002,1,192.168.1.101,5001,0,0,0", ReaderEntry{"Reader002", TcpMode, "192.168.1.101", "5001"},
         "192.168.1.101:5001"},
        {"Lab reader 2,0,/dev/ttyUSB0,9600,e,8,1,extra",
         ReaderEntry{"Lab reader 2", SerialMode, "/dev/ttyUSB0", "9600,e,8,1"}, "/dev/ttyUSB0:9600,e,8,1"},
        {"R,2,COM3,9600,e,8,1", ReaderEntry{"R", SerialMode, "COM3", "9600,e,8,1"}, "COM3:9600,e,8,1"},
        {"Cold\tRoom\x7f,1,host,5001,0,0,0", ReaderEntry{"Cold\u2409Room\u2421", TcpMode, "host", "5001"}, "host:5001"},
        {"R,1,host,5001,0,0", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const EntryCase &c : cases) {
        SCOPED_TRACE(c.stored);
        const std::optional<ReaderEntry> entry = ReaderEntry::fromValue(c.stored);
        EXPECT_EQ(entry, c.entry);
        if (entry) {
            EXPECT_EQ(entry->displayText(), c.display);
        }
    }
}

// write() pads a TCP port with ",0,0,0", so both link modes store seven fields, and read() of a
// key never written gives nullopt.
TEST_F(ReaderStoreTest, WrittenEntriesReadBackInTheStoredForm)
{
    const ReaderEntry serial{"Reader001", SerialMode, "COM1", "115200,n,8,1"};
    const ReaderEntry tcp{"Lab reader 2", TcpMode, "192.168.1.101", "5001"};
    ASSERT_TRUE(store.write("NAME001", serial));
    ASSERT_TRUE(store.write("NAME002", tcp));
    EXPECT_EQ(settings.readString("MX530", "NAME001"), "Reader001,0,COM1,115200,n,8,1");
    EXPECT_EQ(settings.readString("MX530", "NAME002"), "Lab reader 2,1,192.168.1.101,5001,0,0,0");
    EXPECT_EQ(store.read("NAME001"), serial);
    EXPECT_EQ(store.read("NAME002"), tcp);
    EXPECT_EQ(store.read("NAME003"), std::nullopt);
}

// Traced: with nothing stored nextNumber is 1. Of keys 3, 5 and 7, key 5 holds only four fields
// and is skipped, so two rows come back in key order, and nextNumber is one past the highest
// listed, 8, not the gap at 1.
TEST_F(ReaderStoreTest, ListsNumberedEntriesSkippingGapsAndShortValues)
{
    EXPECT_TRUE(store.loadList().isEmpty());
    EXPECT_EQ(ReaderStore::nextNumber(store.loadList()), 1);

    storeRaw(3, "Reader003,0,COM3,9600,e,8,1");
    storeRaw(5, "Short,1,host,5001");
    storeRaw(7, "Reader007,1,192.168.1.7,5001,0,0,0");
    const QList<ReaderRow> rows = store.loadList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).key, "NAME003");
    EXPECT_EQ(rows.at(1).key, "NAME007");
    EXPECT_EQ(rows.at(1).entry.displayText(), "192.168.1.7:5001");
    EXPECT_EQ(ReaderStore::nextNumber(rows), 8);
}

// Removing the top key 8 frees 8 again, but removing 3 leaves a gap nextNumber does not offer: it
// stays at 8, one past the remaining 7.
TEST_F(ReaderStoreTest, FreedNumbersAreReusedOnlyAtTheTop)
{
    storeRaw(3, "Reader003,0,COM3,9600,e,8,1");
    storeRaw(7, "Reader007,0,COM7,9600,e,8,1");
    storeRaw(8, "Reader008,0,COM8,9600,e,8,1");
    ASSERT_TRUE(store.remove("NAME008"));
    EXPECT_EQ(ReaderStore::nextNumber(store.loadList()), 8);
    ASSERT_TRUE(store.remove("NAME003"));
    EXPECT_EQ(listedNumbers(), QList<int>({7}));
    EXPECT_EQ(ReaderStore::nextNumber(store.loadList()), 8);
}

// 100 is the last number a key can carry, since keyFor(101) is empty; once it is listed isFull
// holds and a write to NAME101 is refused without touching the section.
TEST_F(ReaderStoreTest, TellsWhenTheLastNumberIsTaken)
{
    storeRaw(99, "Reader099,0,COM1,9600,n,8,1");
    EXPECT_FALSE(ReaderStore::isFull(store.loadList()));
    EXPECT_EQ(ReaderStore::nextNumber(store.loadList()), 100);
    storeRaw(100, "Reader100,0,COM1,9600,n,8,1");
    EXPECT_TRUE(ReaderStore::isFull(store.loadList()));
    EXPECT_FALSE(store.write("NAME101", {"Reader101", SerialMode, "COM1", "9600,n,8,1"}));
    EXPECT_FALSE(settings.read().contains("MX530", "NAME101"));
}

// Each value would come back different or not at all: a comma adds a field, serial line settings
// need exactly four fields, a line break would split the ini line, and NAME000 or READER has no
// number from 1 to 100.
TEST_F(ReaderStoreTest, WriteRefusesWhatWouldNotReadBack)
{
    ASSERT_TRUE(store.write("NAME001", {"Reader001", SerialMode, "COM1", "115200,n,8,1"}));
    const QByteArray before = fileBytes();
    struct Case
    {
        const char *what;
        const char *key;
        ReaderEntry entry;
    } cases[] = {
        {"comma in the name", "NAME001", {"Lab, left", SerialMode, "COM1", "115200,n,8,1"}},
        {"comma in the host", "NAME001", {"R", TcpMode, "10.0.0.1,2", "5001"}},
        {"comma in the TCP port", "NAME001", {"R", TcpMode, "10.0.0.1", "50,01"}},
        {"line settings of one field", "NAME001", {"R", SerialMode, "COM1", "9600"}},
        {"line settings of five fields", "NAME001", {"R", SerialMode, "COM1", "9600,n,8,1,2"}},
        {"line break in the name", "NAME001", {"R\n[MAIN]", SerialMode, "COM1", "9600,n,8,1"}},
        {"number 0", "NAME000", {"R", SerialMode, "COM1", "9600,n,8,1"}},
        {"not a reader key", "READER", {"R", SerialMode, "COM1", "9600,n,8,1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(store.write(c.key, c.entry));
        EXPECT_EQ(fileBytes(), before);
    }
}

// mainReader is what select must store under "MAIN"/"READER": the row's key, a comma, then its
// stored value.
struct SelectCase
{
    const char *stored;
    ActiveReader expected;
    const char *mainReader;
    const char *status;
};

// Each round replants key 4, so loadList has exactly one row. The status text is two spaces, the
// name, then the display text in brackets.
TEST_F(ReaderStoreTest, SelectSetsTheReaderFromTheStoredLinkMode)
{
    const SelectCase cases[] = {
        {"Reader001,0,COM1,115200,n,8,1",
         {"NAME004", "Reader001", SerialMode, "COM1", "115200,n,8,1"},
         "NAME004,Reader001,0,COM1,115200,n,8,1",
         "  Reader001[COM1:115200,n,8,1]"},
        {"Reader002,1,192.168.1.101,5001,0,0,0",
         {"NAME004", "Reader002", TcpMode, "192.168.1.101", "5001"},
         "NAME004,Reader002,1,192.168.1.101,5001,0,0,0",
         "  Reader002[192.168.1.101:5001]"},
        {"Telecom,1,telecom.example.com,5001,0,0,0",
         {"NAME004", "Telecom", TcpMode, "telecom.example.com", "5001"},
         "NAME004,Telecom,1,telecom.example.com,5001,0,0,0",
         "  Telecom[telecom.example.com:5001]"},
        {"Lab reader 2,0,/dev/ttyUSB0,9600,e,8,1",
         {"NAME004", "Lab reader 2", SerialMode, "/dev/ttyUSB0", "9600,e,8,1"},
         "NAME004,Lab reader 2,0,/dev/ttyUSB0,9600,e,8,1",
         "  Lab reader 2[/dev/ttyUSB0:9600,e,8,1]"},
    };
    for (const SelectCase &c : cases) {
        SCOPED_TRACE(c.stored);
        storeRaw(4, c.stored);
        const QList<ReaderRow> rows = store.loadList();
        ASSERT_EQ(rows.size(), 1);
        // Every field starts stale, so any field that select leaves untouched fails its
        // comparison.
        ActiveReader reader{"NAME009", "stale", TcpMode, "old", "1"};
        ASSERT_TRUE(store.select(&rows.at(0), reader));
        EXPECT_EQ(reader.key, c.expected.key);
        EXPECT_EQ(reader.name, c.expected.name);
        EXPECT_EQ(reader.linkMode, c.expected.linkMode);
        EXPECT_EQ(reader.address, c.expected.address);
        EXPECT_EQ(reader.parameter, c.expected.parameter);
        EXPECT_EQ(settings.readString("MAIN", "READER"), c.mainReader);
        EXPECT_EQ(readerListStatusText(reader), c.status);

        // What start-up loads back is the reader just selected.
        ActiveReader loaded;
        // loadActiveReader reads "MAIN"/"READER" back, so this checks that the value select wrote
        // round-trips.
        ASSERT_TRUE(loadActiveReader(settings, loaded));
        EXPECT_EQ(loaded.key, reader.key);
        EXPECT_EQ(loaded.name, reader.name);
        EXPECT_EQ(loaded.linkMode, reader.linkMode);
        EXPECT_EQ(loaded.address, reader.address);
        EXPECT_EQ(loaded.parameter, reader.parameter);
    }
}

// A null row given to select() empties the reader and removes "MAIN"/"READER", so start-up finds
// no reader and the status text is empty.
TEST_F(ReaderStoreTest, DeletingTheOnlyEntryClearsTheActiveReader)
{
    storeRaw(1, "Reader001,0,COM1,115200,n,8,1");
    ActiveReader reader;
    QList<ReaderRow> rows = store.loadList();
    ASSERT_TRUE(store.select(&rows.at(0), reader));
    ASSERT_TRUE(settings.read().contains("MAIN", "READER"));

    ASSERT_TRUE(store.remove(rows.at(0).key));
    rows = store.loadList();
    ASSERT_TRUE(rows.isEmpty());
    ASSERT_TRUE(store.select(nullptr, reader));
    EXPECT_FALSE(reader.isSet());
    EXPECT_TRUE(reader.key.isEmpty());
    EXPECT_FALSE(settings.read().contains("MAIN", "READER"));
    EXPECT_EQ(readerListStatusText(reader), "");
}

// Keys are NAME plus three zero-padded digits, for 1 to 100 only. numberOf ignores case, as
// "name100" gives 100, and returns 0 for anything else: out of range, the wrong number of digits,
// or empty. nameForSave trims blanks, and a name left empty, one of only control characters
// included, becomes Reader plus the fallback number in three digits.
TEST(ReaderStoreNamesTest, KeysNamesAndChoices)
{
    EXPECT_EQ(ReaderStore::keyFor(1), "NAME001");
    EXPECT_EQ(ReaderStore::keyFor(100), "NAME100");
    EXPECT_EQ(ReaderStore::keyFor(101), "");
    const std::pair<const char *, int> numbers[] = {
        {"NAME007", 7}, {"name100", 100}, {"NAME101", 0}, {"NAME000", 0}, {"NAME1", 0}, {"NAME0071", 0}, {"", 0},
    };
    for (const auto &[key, number] : numbers)
        EXPECT_EQ(ReaderStore::numberOf(key), number) << key;

    const std::tuple<const char *, int, const char *> names[] = {
        {"  Lab reader 2 \t", 3, "Lab reader 2"},
        {"", 8, "Reader008"},
        {" \x01\r\n ", 1, "Reader001"},
    };
    for (const auto &[typed, fallback, saved] : names)
        EXPECT_EQ(ReaderStore::nameForSave(typed, fallback), saved) << typed;

    ASSERT_EQ(ReaderStore::lineSettingsChoices().size(), 16);
    EXPECT_EQ(ReaderStore::lineSettingsChoices().at(ReaderStore::kDefaultLineSettings), "115200,n,8,1");
}

} // namespace
