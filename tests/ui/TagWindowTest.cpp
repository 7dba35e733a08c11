// The tag window against the simulated reader over loopback TCP, with a
// temporary documents folder.
#include "ui/TagWindow.h"
#include "MainGrid.h"
#include "ModalDriver.h"
#include "datalog/AuditTrail.h"
#include "datalog/DataLog.h"
#include "platform/ReaderLock.h"
#include "platform/Tone.h"
#include "registry/TagRegistry.h"
#include "settings/ActiveReader.h"
#include "settings/AppContext.h"
#include "settings/IniDocument.h"
#include "settings/IniFile.h"
#include "support/ReaderSimProcess.h"
#include "support/TestEnv.h"
#include "ui/MainWindow.h"
#include "ui/NoCommaValidator.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace plova {

// Prints a tag as its name and UID in braces; for example, Reg1 with tagUid(1) prints as {Reg1,
// E004015000000001}.
inline void printTo(const TagEntry &tag, std::ostream *out)
{
    *out << '{' << tag.name.toStdString() << ", " << tag.uid.toStdString() << '}';
}

namespace {

using test::gridRowCount;
using test::gridText;
using test::ReaderSimProcess;

enum Column { ColNo = 0, ColName, ColUid, ColRssi, ColLqi, ColDi, ColT1, ColT2 };

// Sixteen zeros, the width of a UID. The message panel shows this once the list has been cleared
// and no tag is current.
const QString kNoUid = QStringLiteral("0000000000000000");
const char *const kNoSimulator = "plova-reader-sim not available (PLOVA_READER_SIM)";

// Pads n to two digits after a fixed 14-character prefix, so tagUid(7) is "E004015000000007". From
// 100 upward the UID grows past 16 characters.
QString tagUid(int n) { return QStringLiteral("E0040150000000%1").arg(n, 2, 10, QLatin1Char('0')); }

// A simulated tag: its UID, then further "key=value" fields.
QString SimTag(const QString &uid, const QString &fields) { return QStringLiteral("uid=%1 %2").arg(uid, fields); }

// Records each tone in call order instead of sounding it, so tests can check the first tone and
// count tones of a given kind.
class RecordingTone : public Tone
{
public:
    void play(int frequencyHz, int durationMs) override { played.emplace_back(frequencyHz, durationMs); }
    // A tone counts only when both its frequency and its duration match.
    int count(int frequencyHz, int durationMs) const
    {
        return int(std::count(played.begin(), played.end(), std::make_pair(frequencyHz, durationMs)));
    }
    // The tests use the count of 1000 Hz, 5 ms tones as the number of reader reports the window
    // has handled, including reports a filter then drops.
    int reportBeeps() const { return count(1000, 5); }

    std::vector<std::pair<int, int>> played;
};

// Reads the window back through its controls, as an operator sees it.
struct View
{
    // A reference, so a View must not outlive the window. The close test builds a new View for
    // each window that open() creates.
    TagWindow &window;

    // Controls are found by object name; a renamed control gives null, and these helpers
    // dereference it at once.
    QTableView *grid() const { return window.findChild<QTableView *>("grdUID"); }
    QPushButton *button(const char *name) const { return window.findChild<QPushButton *>(name); }
    QString msg() const { return window.findChild<QLabel *>("pnMsg")->text(); }
    QLineEdit *nameBox() const { return window.findChild<QLineEdit *>("edtName"); }
    // The busy lamp; the tests expect it visible only while discovery runs.
    QWidget *lamp() const { return window.findChild<QWidget *>("ShapeImage"); }
    int rows() const { return grid()->model()->rowCount(); }
    QString cell(int row, int column) const { return grid()->model()->index(row, column).data().toString(); }
    // Collects one column's texts from the top row down, which lets a whole column be compared in
    // one expectation.
    QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < rows(); ++row)
            texts << cell(row, column);
        return texts;
    }
    // Uses the centre of the Name cell, so it hits a row only while that row is scrolled into
    // view.
    QPoint rowCentre(int row) const { return grid()->visualRect(grid()->model()->index(row, ColName)).center(); }
    void clickRow(int row) const { QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, rowCentre(row)); }
    // The first click of a double-click selects, as real input does.
    void doubleClickRow(int row) const
    {
        const QPoint where = row < 0 ? QPoint(20, 20) : rowCentre(row);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, where);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, where);
    }
};

// Each test gets a fresh documents folder, a recording tone and a TCP reader on loopback. The port
// set here is replaced by startReader with the simulator's real port.
class TagWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context.paths = AppPaths::under(test::freshFolder(QStringLiteral("docs")));
        // The data log and the reader lock are given paths in this folder, so it must exist before
        // they are used.
        QDir().mkpath(context.paths.dataFolder);
        context.tone = &tone;
        // registerTags prefixes every entry with this same key, and the saved entries checked
        // later carry it too.
        context.reader.key = QStringLiteral("NAME001");
        context.reader.name = QStringLiteral("Sim");
        context.reader.linkMode = TcpMode;
        context.reader.address = QStringLiteral("127.0.0.1");
        context.reader.parameter = QStringLiteral("4001");
    }

    // Opens the file again on each call, so reads see what the window has written to disk by then.
    IniFile settings() const { return IniFile(context.paths.settingsFile); }

    // Stores "NAME001,name,UID" under each key.
    void registerTags(const std::vector<std::pair<QString, std::pair<QString, QString>>> &entries) const
    {
        // A failed write returns only from this helper; the test carries on with the failure
        // recorded.
        for (const auto &[key, tag] : entries)
            ASSERT_TRUE(settings().writeString("Tag", key, "NAME001," + tag.first + "," + tag.second));
    }

    // The simulator over loopback TCP with the given tags, answering every
    // poll with a reading unless the arguments say otherwise. The test body
    // skips before calling it when there is no simulator (a skip inside a
    // helper would only leave the helper).
    [[nodiscard]] bool startReader(const QStringList &tags, const QStringList &options = {})
    {
        QStringList arguments{"--tcp", "127.0.0.1:0", "--extra", "0"};
        for (const QString &tag : tags)
            arguments << "--tag" << tag;
        // On failure the simulator's error output goes into the failure message, and the caller's
        // ASSERT then ends the test.
        if (!sim.start(arguments + options)) {
            ADD_FAILURE() << qPrintable(sim.errorOutput());
            return false;
        }
        // The window reads this parameter, so startReader must run before open().
        context.reader.parameter = QString::number(sim.tcpPort());
        return true;
    }

    TagWindow &open()
    {
        window = std::make_unique<TagWindow>(context);
        window->show();
        return *window;
    }

    // Starts discovery and lets it run until done() holds, checked every few
    // milliseconds, or until boundMs have passed; then stops it as the
    // operator would, unless it has ended already. True when done() held.
    bool discoverUntil(const std::function<bool()> &done, int boundMs = 20000)
    {
        View view{*window};
        bool met = false;
        const QDeadlineTimer deadline(boundMs);
        QTimer watch;
        // A 2 ms tick keeps the number of reports that arrive between a condition holding and the
        // stop click small.
        watch.setInterval(2);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Ticks before discovery starts or after it ends do nothing, so done() is checked only
            // while the loop runs.
            if (!window->isDiscovering())
                return;
            met = done();
            // Once the condition holds or time runs out, the watch stops, so the stop click is
            // sent at most once.
            if (met || deadline.hasExpired()) {
                watch.stop();
                // done() may itself end discovery, as the close test does by closing the window;
                // clicking then would start a new pass.
                if (window->isDiscovering())
                    view.button("btnRead")->click();
            }
        });
        watch.start();
        // The same button starts and stops discovery. If discovery never starts, for example
        // because the lock is held or the link fails, the wait below ends at once and met stays
        // false.
        view.button("btnRead")->click();
        // qWaitFor runs the event loop, which drives both the watch and the window. The extra 10 s
        // allows the pass under way to finish after the stop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isDiscovering(); }, boundMs + 10000));
        // Discovery can end by itself before done() holds; stopping the timer here keeps it from
        // firing during later steps.
        watch.stop();
        return met;
    }

    // Members are destroyed in reverse order, so the window goes first, before the simulator and
    // the context and tone it was built with.
    RecordingTone tone;
    AppContext context;
    ReaderSimProcess sim;
    std::unique_ptr<TagWindow> window;
};

TEST_F(TagWindowTest, NewTagsAreNamedInTheOrderHeardAndUpdatedInPlace)
{
    if (!ReaderSimProcess::available())
        GTEST_SKIP() << kNoSimulator;
    ASSERT_TRUE(startReader({SimTag(tagUid(1), "kind=1 key=1 t=25"), SimTag(tagUid(2), "kind=1 key=1 t=25")}));
    View view{open()};
    // Reassigned on each tick, so it holds the state seen on the last tick, the one on which six
    // reports had been handled.
    bool busyLooked = false;
    ASSERT_TRUE(discoverUntil([&] {
        busyLooked = view.button("btnRead")->text() == "Stop Read" && !view.button("btnExit")->isEnabled()
                     && view.lamp()->isVisible();
        return tone.reportBeeps() >= 6;
    }));

    EXPECT_TRUE(busyLooked);
    // Numbers and default names are given in the order tags were first added: Tag0001, then
    // Tag0002.
    EXPECT_EQ(view.column(ColNo), QStringList({"1", "2"}));
    EXPECT_EQ(view.column(ColName), QStringList({"Tag0001", "Tag0002"}));
    EXPECT_EQ(view.column(ColUid), QStringList({tagUid(1), tagUid(2)}));
    for (int row = 0; row < 2; ++row) {
        bool isNumber = false;
        const int rssi = view.cell(row, ColRssi).toInt(&isNumber);
        // RSSI must parse as a whole number from 0 to 255; the failure message shows the raw text.
        EXPECT_TRUE(isNumber && rssi >= 0 && rssi <= 255) << qPrintable(view.cell(row, ColRssi));
        EXPECT_FALSE(view.cell(row, ColLqi).isEmpty());
        // Both tags are simulated with key=1. The key filter test shows [SW] is missing for a
        // key=0 tag.
        EXPECT_TRUE(view.cell(row, ColDi).startsWith("[BAT=10][SW]")) << qPrintable(view.cell(row, ColDi));
        // Kind 1 carries one temperature, shown with two decimals (t=25 gives "25.00"), and "-" in
        // the second column.
        EXPECT_EQ(view.cell(row, ColT1), "25.00");
        EXPECT_EQ(view.cell(row, ColT2), "-");
    }

    // The current tag is whichever one was handled last, so either UID is accepted.
    const QString uid = window->currentUid();
    ASSERT_TRUE(uid == tagUid(1) || uid == tagUid(2));
    EXPECT_EQ(view.msg(), uid);
    EXPECT_EQ(view.nameBox()->text(), window->currentName());
    // Once a tag is current, the title joins the reader and tag parts with two spaces, e.g.
    // "Reader : Sim  Tag : Tag0001[E004015000000001]".
    EXPECT_EQ(window->windowTitle(), "Reader : Sim  Tag : " + window->currentName() + "[" + uid + "]");
    EXPECT_EQ(view.cell(view.grid()->currentIndex().row(), ColUid), uid);

    // The & marks the mnemonic letter, so the idle label includes it.
    EXPECT_EQ(view.button("btnRead")->text(), "Read T&AG");
    EXPECT_TRUE(view.button("btnExit")->isEnabled());
    EXPECT_FALSE(view.lamp()->isVisible());
    // Start and stop; the pass under way when stopping may still beep.
    EXPECT_EQ(tone.played.front(), std::make_pair(1000, 300));
    // Exactly two long tones, one for start and one for stop; report tones are the short ones.
    EXPECT_EQ(tone.count(1000, 300), 2);
}

// The save on closing records each tag it registers in the audit trail;
// a tag heard that was registered already is no change.
TEST_F(TagWindowTest, TheSaveAuditsEachTagItRegisters)
{
    if (!ReaderSimProcess::available())
        GTEST_SKIP() << kNoSimulator;
    // The audit trail is kept in the data log, so the log must exist before the save writes to it.
    DataLog(context.paths.dataLogFile).createIfMissing();
    // Tag 1 is already registered as Reg1. Hearing it again is no change, so only tag 2 should be
    // audited.
    registerTags({{"0001", {"Reg1", tagUid(1)}}});
    ASSERT_TRUE(startReader({SimTag(tagUid(1), "kind=1 t=25"), SimTag(tagUid(2), "kind=1 t=25")}));
    View view{open()};
    // Stops once both tags are listed: row 1 is Reg1 and row 2 is the new tag.
    ASSERT_TRUE(discoverUntil([&] { return view.rows() == 2; }));
    window->close();

    // The query window runs from a day back to 5 s ahead, so it surely covers the save just made.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList rows;
    // Fields are joined with '|', so an empty old value shows as "||" in the expected row.
    for (const AuditEntry &entry : queryAuditTrail(context.paths.dataLogFile, now.addDays(-1), now.addSecs(5)))
        rows << QStringList{entry.what, entry.subject, entry.oldValue, entry.newValue, entry.program}.join(u'|');
    // One entry only: tag 2, no old value, new name Tag0002 from its row number, written by
    // program "plova".
    EXPECT_EQ(rows, QStringList{"tag registered|" + tagUid(2) + "||Tag0002|plova"});
}

TEST_F(TagWindowTest, FirstNewTagAfterFiveRegisteredIsTag0006AndTheRegistryIsRewrittenFrom0001)
{
    // Gaps in the keys: the window lists all five, and H is 7.
    registerTags({{"0001", {"Reg1", tagUid(11)}},
                  {"0002", {"Reg2", tagUid(12)}},
                  {"0003", {"Reg3", tagUid(13)}},
                  {"0005", {"Reg4", tagUid(14)}},
                  {"0007", {"Reg5", tagUid(15)}}});
    if (!ReaderSimProcess::available())
        GTEST_SKIP() << kNoSimulator;
    // tagUid(13) is already registered as Reg3; tagUid(1) is new.
    ASSERT_TRUE(startReader({SimTag(tagUid(13), "key=1"), SimTag(tagUid(1), "key=1")}));
    View view{open()};
    // All five entries are listed without reading; the gaps at 0004 and 0006 add no rows.
    ASSERT_EQ(view.rows(), 5);
    // The first row starts as the current tag.
    EXPECT_EQ(view.msg(), tagUid(11));
    EXPECT_EQ(view.nameBox()->text(), "Reg1");

    ASSERT_TRUE(discoverUntil([&] { return view.rows() == 6 && tone.reportBeeps() >= 4; }));
    // The new tag is named from its row, the sixth, as Tag0006, not from the highest key 0007.
    EXPECT_EQ(view.column(ColName), QStringList({"Reg1", "Reg2", "Reg3", "Reg4", "Reg5", "Tag0006"}));
    EXPECT_EQ(view.cell(5, ColNo), "6");
    EXPECT_EQ(view.cell(5, ColUid), tagUid(1));
    // Only the tags heard carry radio values.
    EXPECT_EQ(view.column(ColRssi).count(QString()), 4);
    EXPECT_FALSE(view.cell(2, ColRssi).isEmpty());

    view.button("btnExit")->click();
    EXPECT_FALSE(window->isVisible());
    // Saving renumbers keys from 0001 in row order, so the gaps are gone and no key 0007 remains.
    EXPECT_EQ(settings().keys("Tag"), QStringList({"0001", "0002", "0003", "0004", "0005", "0006"}));
    // Reg4, stored under 0005 before, is now the fourth key.
    EXPECT_EQ(settings().readString("Tag", "0004"), "NAME001,Reg4," + tagUid(14));
    EXPECT_EQ(settings().readString("Tag", "0006"), "NAME001,Tag0006," + tagUid(1));
    // The current tag is saved as "UID,name".
    EXPECT_EQ(settings().readString("MAIN", "TAG"), window->currentUid() + "," + window->currentName());
}

TEST_F(TagWindowTest, RssiFilterDropsWeakReportsAfterTheirBeepAndAppliesFromTheNextReport)
{
    // RSSI around 40 (28 to 52) and around 200 (188 to 212).
    if (!ReaderSimProcess::available())
        GTEST_SKIP() << kNoSimulator;
    // A filter at 100 lies between the two ranges: it drops tag 1 and passes tag 2.
    ASSERT_TRUE(startReader({SimTag(tagUid(1), "key=1 rssi=40"), SimTag(tagUid(2), "key=1 rssi=200")}));
    View view{open()};
    window->findChild<QScrollBar *>("sbRSSI")->setValue(100);
    // The label beside the bar shows its value.
    EXPECT_EQ(window->findChild<QLabel *>("pnRSSI")->text(), "100");

    bool lowered = false;
    ASSERT_TRUE(discoverUntil([&] {
        // After eight reports, tag 1's reports have been heard and beeped but not listed.
        if (!lowered && tone.reportBeeps() >= 8) {
            EXPECT_EQ(view.column(ColUid), QStringList({tagUid(2)}));
            // Lowering the filter mid-discovery takes effect without a restart; done() then waits
            // for tag 1 as the second row.
            window->findChild<QScrollBar *>("sbRSSI")->setValue(0);
            lowered = true;
        }
        return lowered && view.rows() == 2;
    }));
    EXPECT_EQ(view.cell(1, ColUid), tagUid(1));
}

TEST_F(TagWindowTest, KeyFilterPassesOnlyPressedKeysWhileChecked)
{
    if (!ReaderSimProcess::available())
        GTEST_SKIP() << kNoSimulator;
    ASSERT_TRUE(startReader({SimTag(tagUid(1), "key=0"), SimTag(tagUid(2), "key=1")}));
    View view{open()};
    auto *keyFilter = window->findChild<QCheckBox *>("chxKeyFilter");
    // The key filter starts checked, so tag 1 with key=0 is held back.
    ASSERT_TRUE(keyFilter->isChecked());

    bool unchecked = false;
    ASSERT_TRUE(discoverUntil([&] {
        if (!unchecked && tone.reportBeeps() >= 8) {
            EXPECT_EQ(view.column(ColUid), QStringList({tagUid(2)}));
            keyFilter->setChecked(false);
            unchecked = true;
        }
        return unchecked && view.rows() == 2;
    }));
    // Row 0 is tag 2 (key=1), heard while the filter was on.
    EXPECT_TRUE(view.cell(0, ColDi).contains("[SW]"));
    EXPECT_EQ(view.cell(1, ColUid), tagUid(1));
    // Tag 1 (key=0) is listed only after unchecking, and its DI text has no [SW].
    EXPECT_FALSE(view.cell(1, ColDi).contains("[SW]")) << qPrintable(view.cell(1, ColDi));
}

TEST_F(TagWindowTest, ListStopsGrowingAtTheRegistryCapacity)
{
    // Fills the registry to capacity in one update. For k = 1000, keyFor gives "1000" and the UID
    // is "F000000000001000" (16 characters).
    ASSERT_TRUE(settings().update([](IniDocument &doc) {
        for (int k = 1; k <= TagRegistry::kCapacity; ++k) {
            const QString uid = QStringLiteral("F%1").arg(k, 15, 10, QLatin1Char('0'));
            doc.setValue("Tag", TagRegistry::keyFor(k), QStringLiteral("NAME001,Reg%1,").arg(k) + uid);
        }
        return true;
    }));
    if (!ReaderSimProcess::available())
        GTEST_SKIP() << kNoSimulator;
    ASSERT_TRUE(startReader({SimTag(tagUid(1), "key=1")}));
    View view{open()};
    // The 1000 rows here are TagRegistry::kCapacity entries.
    ASSERT_EQ(view.rows(), 1000);
    ASSERT_TRUE(discoverUntil([&] { return tone.reportBeeps() >= 3; }));
    // A new tag is heard but not added once the list is full; the panel says why.
    EXPECT_EQ(view.rows(), 1000);
    EXPECT_EQ(view.msg(), "Tag list full (1000)");

    view.button("btnExit")->click();
    // The save keeps exactly the full registry, with the last entry as written.
    EXPECT_EQ(settings().keys("Tag").size(), 1000);
    EXPECT_EQ(settings().readString("Tag", "1000"), "NAME001,Reg1000,F000000000001000");
}

// One case: a label for failure messages, the simulator's tag fields, extra simulator arguments,
// and the texts expected in T1 and T2.
struct ReplyCase
{
    const char *what;
    const char *tag;
    QStringList options;
    const char *t1;
    const char *t2;
};

class TagWindowReplies : public TagWindowTest, public ::testing::WithParamInterface<ReplyCase>
{};

// Every tag kind is listed with its two value columns; acknowledgements,
// 27- and 28-character replies and reports with a non-hexadecimal word
// never add or change a row, and polling goes on after them.
TEST_P(TagWindowReplies, OneRowPerTagWithItsValueTexts)
{
    const ReplyCase &c = GetParam();
    if (!ReaderSimProcess::available())
        GTEST_SKIP() << kNoSimulator;
    ASSERT_TRUE(startReader({SimTag(tagUid(7), QString::fromLatin1(c.tag))}, c.options));
    View view{open()};
    // Every value the loop writes, not only the last one.
    QMap<int, QStringList> written;
    // Logs every write to the grid model, column by column across the changed range, for that
    // range's first row; with one tag there is one row.
    QObject::connect(view.grid()->model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &first, const QModelIndex &last) {
                         for (int column = first.column(); column <= last.column(); ++column)
                             written[column] << first.siblingAtColumn(column).data().toString();
                     });
    // Ten reports leave room for the odd replies in the first case to occur among real readings.
    ASSERT_TRUE(discoverUntil([&] { return tone.reportBeeps() >= 10; })) << c.what;
    EXPECT_EQ(view.column(ColUid), QStringList({tagUid(7)})) << c.what;
    // At least one T1 write, so the comparison below is not trivially true.
    ASSERT_FALSE(written[ColT1].isEmpty());
    // Every write must equal the expected text, so no odd reply ever put another value in the row.
    EXPECT_EQ(written[ColT1], QStringList(written[ColT1].size(), QString::fromUtf8(c.t1))) << c.what;
    EXPECT_EQ(written[ColT2], QStringList(written[ColT2].size(), QString::fromUtf8(c.t2))) << c.what;
}

// Each case runs the whole test with its own simulator and window.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TagWindowReplies,
    ::testing::Values(
        // Half the polls answered by acknowledgements and 27- and
        // 28-character reports, some readings with a non-hexadecimal word.
        ReplyCase{
            "single word among odd replies", "kind=1 key=1 t=25", {"--extra", "0.5", "--bad-hex", "0.3"}, "25.00", "-"},
        ReplyCase{"temperature and humidity", "kind=2 key=1 t=25 h=50.45", {}, "25.00", "50.45%"},
        ReplyCase{"two temperatures", "kind=3 key=1 t=25 t2=20", {}, "25.00", "20.00"},
        // Top bits 01: 20 degrees in 1/32 steps is 0x280, marked 0x4280.
        ReplyCase{"words without a reading", "kind=0 key=1 t=20 t2=20", {}, "0x4280", "0x0280"}));

// A monitoring service polls the reader: "Read TAG" says who, and reads
// nothing; once the service has gone it reads.
TEST_F(TagWindowTest, ReadTagTakesTheReadersLockAndSaysWhoHoldsIt)
{
    if (!ReaderSimProcess::available())
        GTEST_SKIP() << kNoSimulator;
    ASSERT_TRUE(startReader({SimTag(tagUid(1), "kind=1 key=1 t=25")}));
    // The lock lives in the data folder and is keyed by the reader key, the same pair the window
    // uses.
    auto service = std::make_unique<ReaderLock>(context.paths.dataFolder, context.reader.key);
    ASSERT_EQ(service->tryTake(QStringLiteral("plova-monitor")), ReaderLock::Result::Taken);
    View view{open()};

    // The next message box is answered with Ok; the returned record tells whether one was shown
    // and with what text.
    const auto seen = test::answerMessage(QMessageBox::Ok);
    view.button("btnRead")->click();
    EXPECT_TRUE(seen->seen);
    // The text names the reader key and the lock's current holder.
    EXPECT_EQ(seen->text, readerBusyText(context.reader.key, service->holder()));
    EXPECT_FALSE(window->isDiscovering());
    EXPECT_EQ(view.rows(), 0);
    // Refused before reading, so not even the start tone sounds.
    EXPECT_TRUE(tone.played.empty()) << "no start beep";

    // Destroying the service's lock object frees the reader for the window.
    service.reset();
    ReaderLock other(context.paths.dataFolder, context.reader.key);
    // Taking the lock while the window reads must fail. The tries fail, so other holds nothing by
    // the end.
    ASSERT_TRUE(discoverUntil([&] {
        // While the window reads, nobody else can take the reader.
        return view.rows() == 1 && other.tryTake(QStringLiteral("plova-monitor")) == ReaderLock::Result::HeldElsewhere;
    }));
    // Once discovery ends, the window has let the lock go.
    EXPECT_EQ(other.tryTake(QStringLiteral("plova-monitor")), ReaderLock::Result::Taken) << "released at the end";
}

TEST_F(TagWindowTest, LinkThatCannotOpenShowsTheErrorAndStaysIdle)
{
    context.reader.linkMode = SerialMode;
    // A path in a fresh folder, so the serial link cannot open.
    context.reader.address = test::freshFolder() + "/no-such-port";
    View view{open()};
    view.button("btnRead")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isDiscovering(); }, 10000));
    EXPECT_EQ(view.msg(), "Communications Error !");
    // A single 300 Hz, 300 ms tone and nothing else: no start tone and no report tones.
    EXPECT_EQ(tone.played, (std::vector<std::pair<int, int>>{{300, 300}}));
    EXPECT_FALSE(window->isDiscovering());
    EXPECT_EQ(view.button("btnRead")->text(), "Read T&AG");
    EXPECT_TRUE(view.button("btnExit")->isEnabled());
    EXPECT_FALSE(view.lamp()->isVisible());
}

// Title-bar close or a double-click on a row while discovering: the loop stops
// and the window closes, saving, once the loop has ended.
TEST_F(TagWindowTest, CloseAskedWhileDiscoveringTakesEffectWhenTheLoopHasEnded)
{
    if (!ReaderSimProcess::available())
        GTEST_SKIP() << kNoSimulator;
    // One simulator serves both passes.
    ASSERT_TRUE(startReader({SimTag(tagUid(1), "key=1")}));
    for (const bool byDoubleClick : {false, true}) {
        SCOPED_TRACE(byDoubleClick ? "double-click" : "close");
        // Removing the settings file makes the second pass start from an empty registry, so its
        // checks see only its own save.
        QFile::remove(context.paths.settingsFile);
        // Replaces the previous pass's window, and this View refers to the new one.
        View view{open()};
        bool asked = false, openWhileEnding = false;
        ASSERT_TRUE(discoverUntil([&] {
            if (view.rows() == 1 && !asked) {
                asked = true;
                if (byDoubleClick)
                    view.doubleClickRow(0);
                else
                    window->close();
                // The close is deferred, so the window is still shown right after asking for it.
                openWhileEnding = window->isVisible();
            }
            // Returning true only stops the watch; the earlier close or double-click has already
            // asked the loop to stop.
            return asked;
        }));
        EXPECT_TRUE(openWhileEnding);
        EXPECT_FALSE(window->isDiscovering());
        EXPECT_FALSE(window->isVisible());
        // The new tag was saved as Tag0001, and it is the current tag.
        EXPECT_EQ(settings().readString("Tag", "0001"), "NAME001,Tag0001," + tagUid(1));
        EXPECT_EQ(settings().readString("MAIN", "TAG"), tagUid(1) + ",Tag0001");
    }
}

// Starts with three registered tags and an active window, which focus and typed keys need.
class TagWindowEditing : public TagWindowTest
{
protected:
    void SetUp() override
    {
        TagWindowTest::SetUp();
        registerTags({{"0001", {"Reg1", tagUid(1)}}, {"0002", {"Reg2", tagUid(2)}}, {"0003", {"Reg3", tagUid(3)}}});
        open();
        QApplication::setActiveWindow(window.get());
        // Key clicks go to the focused widget, so each test waits until the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

TEST_F(TagWindowEditing, NamingWithEnterAndOnLeavingTheBoxReachesTheRegistryOnClose)
{
    View view{*window};
    EXPECT_EQ(view.msg(), tagUid(1));
    // Before a row is picked, the title shows only the reader, though tag 1 is current.
    EXPECT_EQ(window->windowTitle(), "Reader : Sim");
    // Row 1 is the second row, Reg2.
    view.clickRow(1);
    EXPECT_EQ(view.msg(), tagUid(2));
    EXPECT_EQ(view.nameBox()->text(), "Reg2");

    QLineEdit *box = view.nameBox();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "Freezer, 2 left");
    EXPECT_EQ(box->text(), "Freezer 2 left");                     // no comma in a stored value
    EXPECT_EQ(QToolTip::text(), NoCommaValidator::refusalText()); // and a word on why
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(view.cell(1, ColName), "Freezer 2 left");
    EXPECT_EQ(window->windowTitle(), "Reader : Sim  Tag : Freezer 2 left[" + tagUid(2) + "]");
    EXPECT_TRUE(window->isVisible()); // Enter names; it presses no button

    // The text is not selected after Return, so this appends: "Freezer 2 left door".
    QTest::keyClicks(box, " door");
    view.clickRow(2); // leaving the box names the row it was about
    EXPECT_EQ(view.cell(1, ColName), "Freezer 2 left door");
    EXPECT_EQ(view.msg(), tagUid(3));

    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString(40, 'x'));
    // Input stops at 30 characters.
    EXPECT_EQ(box->text().size(), 30);

    // Pressing Exit leaves the box first.
    QTest::mouseClick(view.button("btnExit"), Qt::LeftButton);
    // Entries come back in key order as name and UID, showing the truncated name was saved.
    EXPECT_EQ(
        TagRegistry(settings()).loadForMonitoring(),
        (QList<TagEntry>{{"Reg1", tagUid(1)}, {"Freezer 2 left door", tagUid(2)}, {QString(30, 'x'), tagUid(3)}}));
    // The last row picked, row 2, is the current tag saved.
    EXPECT_EQ(settings().readString("MAIN", "TAG"), tagUid(3) + "," + QString(30, 'x'));
}

TEST_F(TagWindowEditing, RssiFilterIsSetFromTheKeyboardAndInputsAreNamedByTheirLabels)
{
    auto *bar = window->findChild<QScrollBar *>("sbRSSI");
    ASSERT_NE(bar, nullptr);
    // Strong focus lets both Tab and a click give the bar keyboard focus.
    EXPECT_EQ(bar->focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_PageUp);
    // Right adds one step and PageUp a page; Left then takes one step off, 11 to 10.
    EXPECT_EQ(bar->value(), 11);
    EXPECT_EQ(window->findChild<QLabel *>("pnRSSI")->text(), "11");
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(bar->value(), 10);

    // Each input's accessible name is the text of the label beside it.
    const std::pair<const char *, const char *> inputs[] = {{"sbRSSI", "RSSI Filter :"}, {"edtName", "Name:"}};
    for (const auto &[name, label] : inputs) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(window->findChild<QWidget *>(name));
        ASSERT_NE(accessible, nullptr) << name;
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromLatin1(label)) << name;
    }
}

TEST_F(TagWindowEditing, ClearAllAnsweredYesEmptiesTheListAndTheRegistryAtOnce)
{
    View view{*window};
    const auto seen = test::answerMessage(QMessageBox::Yes);
    view.button("btnClear")->click();
    ASSERT_TRUE(seen->seen);
    EXPECT_EQ(seen->caption, "Message");
    EXPECT_EQ(seen->text, "Clear All ?");
    // The rows go, but all eight columns stay.
    EXPECT_EQ(view.rows(), 0);
    EXPECT_EQ(view.grid()->model()->columnCount(), 8);
    EXPECT_EQ(view.msg(), kNoUid);
    EXPECT_EQ(view.nameBox()->text(), "");
    EXPECT_EQ(window->windowTitle(), "Reader : Sim");
    // The registry is emptied when Yes is chosen, before any exit or save.
    EXPECT_TRUE(settings().keys("Tag").isEmpty());

    view.button("btnExit")->click();
    EXPECT_TRUE(settings().keys("Tag").isEmpty());
    // The current name outlives the clear.
    EXPECT_EQ(settings().readString("MAIN", "TAG"), ",Reg1");
}

TEST_F(TagWindowEditing, ClearAllAnsweredNoKeepsEverythingAndJoinsTheCaption)
{
    View view{*window};
    const auto seen = test::answerMessage(QMessageBox::No);
    view.button("btnClear")->click();
    ASSERT_TRUE(seen->seen);
    EXPECT_EQ(view.column(ColName), QStringList({"Reg1", "Reg2", "Reg3"}));
    EXPECT_EQ(window->windowTitle(), "Reader : SimTag : Reg1[" + tagUid(1) + "]");
    EXPECT_EQ(settings().keys("Tag").size(), 3);
}

TEST_F(TagWindowEditing, DoubleClickOnARowClosesAndSaves)
{
    View view{*window};
    // A double-click on a row makes it current, then closes and saves.
    view.doubleClickRow(1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(settings().readString("MAIN", "TAG"), tagUid(2) + ",Reg2");
    EXPECT_EQ(settings().keys("Tag").size(), 3);
}

TEST_F(TagWindowEditing, MainWindowListsTheRenamedTagAfterAddTag)
{
    // The main window opens its own tag window from btnTag; the fixture's window is closed first.
    window->close();
    // The main window reads its reader from this entry, which starts with the same key and name as
    // the context.
    ASSERT_TRUE(settings().writeString("MAIN", "READER", "NAME001,Sim,1,127.0.0.1,4001,0,0,0"));
    MainWindow main(context);
    main.show();
    // The main grid uses the same column indexes as the tag grid.
    ASSERT_EQ(gridText(main, 1, ColName), "Reg2");

    bool opened = false;
    // The callback drives the tag window that btnTag opens: rename row 1, then exit.
    test::whenModal<TagWindow>([&](TagWindow *tag) {
        opened = true;
        View view{*tag};
        view.clickRow(1);
        view.nameBox()->setText("Freezer 2 left");
        QTest::keyClick(view.nameBox(), Qt::Key_Return);
        view.button("btnExit")->click();
    });
    test::click(&main, "btnTag");
    ASSERT_TRUE(opened);
    // The main grid shows the new name after the tag window closes.
    EXPECT_EQ(gridText(main, 1, ColName), "Freezer 2 left");
    EXPECT_EQ(gridText(main, 1, ColUid), tagUid(2));
    EXPECT_EQ(gridRowCount(main), 3);
}

TEST_F(TagWindowTest, DoubleClickOnAnEmptyGridKeepsTheWindowOpen)
{
    View view{open()};
    ASSERT_EQ(view.rows(), 0);
    // A double-click on empty space neither closes the window nor makes a tag current.
    view.doubleClickRow(-1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Reader : Sim");
}

} // namespace
} // namespace plova
