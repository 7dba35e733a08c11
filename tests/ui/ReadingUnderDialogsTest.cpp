// Reading goes on while the operator has a dialog open: the real main window
// and its loop, offscreen, against the simulated reader over loopback TCP.
#include "../monitor/LoopTestSupport.h"
#include "SimMainWindow.h"
#include "datalog/AlarmJournal.h"
#include "settings/AppContext.h"
#include "support/ReaderSimProcess.h"
#include "support/TestEnv.h"
#include "ui/DataLogViewer.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace plova {
namespace {

using test::ReaderSimProcess;
using test::SimTag;

const SimTag kTags[] = {
    {"E004015000000001", "Fridge", "kind=1 t=5", true},
    {"E004015000000002", "Room", "kind=2 t=21 h=50", true},
};

// How long each rate is measured.
constexpr int kSpanMs = 2000;

class ReadingUnderDialogsTest : public test::SimWindowTest
{
protected:
    void SetUp() override
    {
        SimWindowTest::SetUp();
        if (!IsSkipped())
            open(kTags, {"--seed", "7"});
    }

    qsizetype rows() const { return qsizetype(test::readLog(context.paths.dataLogFile).size()); }

    // Rows a second over the span, while the test's own event loop runs.
    double rateNow()
    {
        const qsizetype before = rows();
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(kSpanMs);
        return double(rows() - before) * 1000 / double(clock.elapsed());
    }

    // Rows a second over the span while the modal window that open() shows
    // is open; it is rejected afterwards. 0 when no modal window showed.
    double rateUnder(const std::function<void()> &open)
    {
        double rate = 0;
        auto *watch = new QTimer;
        watch->setInterval(20);
        QElapsedTimer clock;
        qsizetype before = 0;
        QObject::connect(watch, &QTimer::timeout, [&, watch] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (!clock.isValid()) {
                clock.start();
                before = rows();
                return;
            }
            if (clock.elapsed() < kSpanMs)
                return;
            rate = double(rows() - before) * 1000 / double(clock.elapsed());
            watch->stop();
            watch->deleteLater();
            dialog->done(QDialog::Rejected);
        });
        watch->start();
        open();
        return rate;
    }

    DataLogViewer &viewerOnFirstTag()
    {
        window->btnDataBaseClick();
        auto *viewer = window->findChild<DataLogViewer *>();
        EXPECT_NE(viewer, nullptr);
        auto *tags = viewer->findChild<QTableWidget *>("grdUID");
        EXPECT_GT(tags->rowCount(), 0);
        tags->setCurrentCell(0, 1);
        viewer->grdUIDClick();
        viewer->view();
        return *viewer;
    }
};

TEST_F(ReadingUnderDialogsTest, ReadingsFlowAtTheirRateUnderEveryDialog)
{
    const QDateTime begin = QDateTime::currentDateTime();
    window->btnReadClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() >= 20; }, 20000)) << "the loop logs readings";

    const struct
    {
        const char *dialog;
        std::function<void()> open;
    } cases[] = {
        {"Alarm Settings", [&] { window->openAlarmSettings(); }},
        {"Central Database", [&] { window->openCentralSettings(); }},
        {"message box", [&] { showMessage(window.get(), QStringLiteral("A word while reading")); }},
        {"Export CSV", [&] { viewerOnFirstTag().btnExportClick(); }},
        {"Report", [&] { viewerOnFirstTag().btnReportPdfClick(); }},
        {"Report's print dialog", [&] { viewerOnFirstTag().btnReportPrintClick(); }},
        {"Export Alarms",
         [&] { viewerOnFirstTag().findChild<QPushButton *>(QStringLiteral("btnExportAlarms"))->click(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dialog);
        const double before = rateNow();
        const double under = rateUnder(c.open);
        const double after = rateNow();
        const double without = (before + after) / 2;
        ASSERT_GT(without, 10) << "rows a second without a dialog";
        // A loop held up by the dialog logs next to nothing over the span;
        // the margin is for a machine busy with other work meanwhile.
        EXPECT_GE(under / without, 0.5) << under << " rows/s under the dialog, " << without << " without";
        std::printf("%s: %.1f rows/s under the dialog, %.1f without (%.2f)\n", c.dialog, under, without,
                    under / without);
    }

    ASSERT_TRUE(test::readUntilEnded(*window, *monitor)) << "the second click ends the run";
    for (const AlarmEvent &event :
         queryAlarmEvents(context.paths.dataLogFile, {QString(), begin, QDateTime::currentDateTime().addSecs(1)}))
        EXPECT_NE(event.kind, AlarmKind::LinkLost) << "the link never looked lost";
}

} // namespace
} // namespace plova
