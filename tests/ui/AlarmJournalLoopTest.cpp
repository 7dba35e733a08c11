// The alarm journal as the real main window's loop writes it, against the
// simulated reader over loopback TCP with values swinging, hovering and
// stepping around the limits.
#include "../monitor/LoopTestSupport.h"
#include "ModalDriver.h"
#include "SimMainWindow.h"
#include "alarm/LoginName.h"
#include "datalog/AlarmJournal.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "support/ReaderSimProcess.h"
#include "support/TestEnv.h"
#include "ui/AcknowledgementDialog.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowMonitor.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace plova {
namespace {

using test::ReaderSimProcess;

using test::SimTag;

const SimTag kSwing{"E004016000000001", "Swing", "kind=1 t=sine:30:3:2", true};
const SimTag kHover{"E004016000000002", "Hover", "kind=1 t=sine:30:0.3:1", true};
const SimTag kStep{"E004016000000003", "Step", "kind=1 t=step:25:35:1", true};
const SimTag kDamp{"E004016000000004", "Damp", "kind=2 t=25 h=step:50:65:1", true};
const SimTag kTags[] = {kSwing, kHover, kStep, kDamp};

class AlarmJournalLoopTest : public test::SimWindowTest
{
protected:
    void SetUp() override
    {
        SimWindowTest::SetUp();
        if (!IsSkipped())
            open(kTags, {"--seed", "3"});
    }

    // The journal so far, oldest first, read while the loop may be writing.
    QList<AlarmEvent> journal() const
    {
        QList<AlarmEvent> events =
            queryAlarmEvents(context.paths.dataLogFile, {QString(), QDateTime::currentDateTime().addDays(-1),
                                                         QDateTime::currentDateTime().addDays(1)});
        std::reverse(events.begin(), events.end());
        return events;
    }

    // The events of a tag, or of the reader and the bars with an empty uid,
    // apart from the main window's acknowledgements.
    static QStringList kindsOf(const QList<AlarmEvent> &events, const QString &uid)
    {
        QStringList kinds;
        for (const AlarmEvent &e : events)
            if (e.uid == uid && e.detail != QLatin1String(kMainWindowDetail))
                kinds << alarmKindText(e.kind);
        return kinds;
    }
};

TEST_F(AlarmJournalLoopTest, RaiseAcknowledgeClearAndHoverAreJournaledAsTheyHappen)
{
    ASSERT_EQ(context.monitor.temperatureHigh, 30);
    ASSERT_EQ(context.monitor.humidityHigh, 60);

    bool acknowledged = false;
    bool done = false;
    QTimer watch;
    watch.setInterval(50);
    const qint64 begin = clock.now();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Read during the run: each event is committed when it happens.
        const QList<AlarmEvent> events = journal();
        if (!acknowledged && kindsOf(events, kStep.uid).contains("raised")) {
            window->findChild<QPushButton *>("btnConfirmT2")->click();
            monitor->chartWindowFor(kStep.uid)->findChild<QPushButton *>("btnConfirmT2")->click();
            acknowledged = true;
        }
        done = acknowledged && kindsOf(events, kSwing.uid).count("cleared") >= 2
               && kindsOf(events, kDamp.uid).contains("raised");
        if (done || clock.now() - begin > 30000) {
            watch.stop();
            window->btnReadClick();
        }
    });
    watch.start();
    ASSERT_TRUE(test::readUntilEnded(*window, *monitor));
    ASSERT_TRUE(done) << "the journal did not fill within 30 s";

    const QList<AlarmEvent> events = journal();
    // Swinging 27..33 across the high limit: raised and cleared in turn.
    const QStringList swing = kindsOf(events, kSwing.uid);
    ASSERT_GE(swing.size(), 4);
    for (int i = 0; i < swing.size(); ++i)
        EXPECT_EQ(swing[i], i % 2 == 0 ? "raised" : "cleared") << i;
    // Hovering 29.7..30.3: never inside by the 0.5 deadband, raised once.
    EXPECT_EQ(kindsOf(events, kHover.uid), QStringList{"raised"});
    // Stepping to 35 and confirmed in its own window.
    EXPECT_EQ(kindsOf(events, kStep.uid), (QStringList{"raised", "acknowledged"}));
    // The main window's limits in force at the start.
    EXPECT_EQ(kindsOf(events, QString()), QStringList{"limits in force"});
    // The main window's confirm button acknowledges for each tag whose
    // reading had raised its alarm, Step among them, once, with that value.
    QStringList confirmedInMain;
    for (const AlarmEvent &e : events)
        if (e.detail == QLatin1String(kMainWindowDetail)) {
            confirmedInMain << e.name;
            EXPECT_EQ(e.kind, AlarmKind::Acknowledged);
            EXPECT_GT(*e.value, 30) << qPrintable(e.name);
        }
    EXPECT_TRUE(confirmedInMain.contains(kStep.name)) << qPrintable(confirmedInMain.join(u','));
    EXPECT_FALSE(confirmedInMain.contains(kDamp.name)) << "its humidity raised the humidity bar only";
    EXPECT_EQ(confirmedInMain.removeDuplicates(), 0);

    for (const AlarmEvent &e : events) {
        EXPECT_EQ(e.operatorName, loginName());
        EXPECT_FALSE(e.operatorName.isEmpty());
        if (e.kind == AlarmKind::LimitsInForce) {
            EXPECT_EQ(e.detail, "20,30,40,60,0");
            continue;
        }
        EXPECT_EQ(e.bound, AlarmBound::High);
        if (e.uid == kDamp.uid) {
            EXPECT_EQ(e.quantity, AlarmQuantity::Humidity);
            EXPECT_EQ(e.limit, 60);
            EXPECT_NEAR(*e.value, 65, 0.5);
            continue;
        }
        EXPECT_EQ(e.quantity, AlarmQuantity::Temperature);
        EXPECT_EQ(e.limit, 30);
        if (e.kind == AlarmKind::Raised) {
            EXPECT_GT(*e.value, 30);
        }
        if (e.kind == AlarmKind::Cleared) {
            EXPECT_LE(*e.value, 29.5);
        }
    }
    EXPECT_TRUE(sim.stop());
}

// With "Ask for a comment when acknowledging", each confirm asks in a dialog
// that shows the alarm; a cancel acknowledges nothing, and the comment goes
// with every acknowledgement row the confirm writes.
TEST_F(AlarmJournalLoopTest, AskedForACommentEachAcknowledgementCarriesIt)
{
    context.alarm.askForComment = true;
    // Answers the next question: its alarm text, and OK with the comment or
    // Cancel without one.
    const auto answer = [](QString *shown, const QString &comment) {
        test::whenModal<AcknowledgementDialog>([shown, comment](AcknowledgementDialog *dialog) {
            *shown = dialog->findChild<QLabel *>("lblAlarm")->text();
            auto *ok = dialog->findChild<QPushButton *>("btnOK");
            const bool okBeforeTyping = ok->isEnabled();
            dialog->findChild<QLineEdit *>("edComment")->setText(comment);
            if (comment.isEmpty() || okBeforeTyping)
                dialog->reject();
            else
                ok->click();
        });
    };
    QString inMain;
    QString cancelled;
    QString inOwnWindow;
    bool acknowledged = false;
    QTimer watch;
    watch.setInterval(50);
    const qint64 begin = clock.now();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!acknowledged && kindsOf(journal(), kStep.uid).contains("raised")) {
            acknowledged = true;
            answer(&inMain, QStringLiteral("door of the cold room, closed"));
            window->findChild<QPushButton *>("btnConfirmT2")->click();
            auto *ownConfirm = monitor->chartWindowFor(kStep.uid)->findChild<QPushButton *>("btnConfirmT2");
            answer(&cancelled, QString());
            ownConfirm->click();
            answer(&inOwnWindow, QStringLiteral("sensor moved away from the heater"));
            ownConfirm->click();
        }
        if (acknowledged || clock.now() - begin > 30000) {
            watch.stop();
            window->btnReadClick();
        }
    });
    watch.start();
    ASSERT_TRUE(test::readUntilEnded(*window, *monitor));
    ASSERT_TRUE(acknowledged) << "Step raised no alarm within 30 s";

    EXPECT_TRUE(inMain.startsWith("Temperature above the high limit 30 °C: ")) << qPrintable(inMain);
    EXPECT_TRUE(inMain.contains("Step 3")) << qPrintable(inMain);
    EXPECT_TRUE(cancelled.startsWith("Temperature above the high limit 30 °C: Step 3")) << qPrintable(cancelled);
    EXPECT_EQ(inOwnWindow, cancelled);
    QStringList comments;
    for (const AlarmEvent &e : journal())
        if (e.kind == AlarmKind::Acknowledged)
            comments << (e.detail == QLatin1String(kMainWindowDetail) ? QStringLiteral("main ") : QString()) + e.name
                            + QStringLiteral(": ") + e.comment;
    EXPECT_TRUE(comments.contains("main Step: door of the cold room, closed")) << qPrintable(comments.join(u'|'));
    EXPECT_EQ(comments.filter(QRegularExpression("^Step:")), QStringList{"Step: sensor moved away from the heater"})
        << "the cancelled confirm wrote nothing";
    for (const QString &comment : comments)
        EXPECT_FALSE(comment.endsWith(": ")) << qPrintable(comment);
    EXPECT_TRUE(sim.stop());
}

} // namespace
} // namespace plova
