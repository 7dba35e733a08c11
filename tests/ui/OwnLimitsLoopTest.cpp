// Tags with limits of their own in the real main window's loop, against the
// simulated reader over loopback TCP: a refrigerator and a freezer on one
// reader, each alarming at its own limits in its chart window, the grid and
// the journal.
#include "SimMainWindow.h"
#include "datalog/AlarmJournal.h"
#include "monitor/TagListModel.h"
#include "settings/IniFile.h"
#include "settings/MonitorOptions.h"
#include "settings/TagLimitStore.h"
#include "ui/TagChartWindow.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace plova {
namespace {

using test::SimTag;

// The refrigerator goes to 9.5 after a second; the freezer warms from -25
// to -12 within two; the room stays at 25, inside the bars' 20 to 30.
const SimTag kFridge{"E004017000000001", "Fridge", "kind=1 t=step:5:9.5:1", true};
const SimTag kFreezer{"E004017000000002", "Freezer", "kind=1 t=ramp:-25:6:-12", true};
const SimTag kRoom{"E004017000000003", "Room", "kind=1 t=25", true};
const SimTag kTags[] = {kFridge, kFreezer, kRoom};

class OwnLimitsLoopTest : public test::SimWindowTest
{};

TEST_F(OwnLimitsLoopTest, AFridgeAndAFreezerOnOneReaderAlarmAtTheirOwnLimits)
{
    const IniFile settings(context.paths.settingsFile);
    // As the program starts: the option from the settings file.
    ASSERT_TRUE(writeSubZero(settings, true));
    context.monitor.subZero = readSubZero(settings);
    ASSERT_TRUE(TagLimitStore(settings).set(kFridge.uid, *TagLimits::parse("2,8,,,0")));
    ASSERT_TRUE(TagLimitStore(settings).set(kFreezer.uid, *TagLimits::parse("-25,-15,,,0")));
    open(kTags, {"--seed", "5"});

    const auto raised = [this] {
        QStringList events; // oldest first
        const QDateTime now = QDateTime::currentDateTime();
        for (const AlarmEvent &e :
             queryAlarmEvents(context.paths.dataLogFile, {QString(), now.addDays(-1), now.addDays(1)}))
            if (e.kind == AlarmKind::Raised)
                events.prepend(QStringLiteral("%1 %2 %3").arg(e.name, alarmBoundText(e.bound)).arg(*e.limit));
        return events;
    };
    QVariant fridgeRow, freezerRow, roomRow;
    QTimer watch;
    watch.setInterval(50);
    const qint64 begin = clock.now();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (raised().size() >= 2 || clock.now() - begin > 30000) {
            // The grid while they are beyond, before the run's end unmarks them.
            const TagListModel &tags = window->tags();
            fridgeRow = tags.index(0, ColUid).data(TagListModel::BeyondRole);
            freezerRow = tags.index(1, ColUid).data(TagListModel::BeyondRole);
            roomRow = tags.index(2, ColUid).data(TagListModel::BeyondRole);
            watch.stop();
            window->btnReadClick();
        }
    });
    watch.start();
    ASSERT_TRUE(test::readUntilEnded(*window, *monitor));

    QStringList got = raised();
    got.sort();
    EXPECT_EQ(got, (QStringList{"Freezer high -15", "Fridge high 8"}));
    EXPECT_EQ(fridgeRow.value<LimitSide>(), LimitSide::High);
    EXPECT_EQ(freezerRow.value<LimitSide>(), LimitSide::High);
    EXPECT_FALSE(roomRow.isValid());
    for (const SimTag &tag : {kFridge, kFreezer}) {
        auto *window = qobject_cast<TagChartWindow *>(monitor->chartWindowFor(QString::fromLatin1(tag.uid)));
        ASSERT_NE(window, nullptr) << tag.name << " came up for its alarm";
        EXPECT_TRUE(window->isVisible()) << tag.name;
    }
    EXPECT_FALSE(monitor->chartWindowFor(QString::fromLatin1(kRoom.uid))->isVisible()) << "no alarm brought it up";
    EXPECT_TRUE(sim.stop());
}

} // namespace
} // namespace plova
