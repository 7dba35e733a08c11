/*
 * Tests that printing a chart puts it on one landscape A4 PDF page carrying the given document
 * title, whatever orientation the printer had before, and leaves the printer's orientation and the
 * chart's geometry as they were. It also checks that a job that cannot be written returns false,
 * and that closing the print dialog writes nothing. Each PDF is read back through the pdfinfo and
 * pdftotext programs.
 */
#include "export/PrintChart.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QLineSeries>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace plova {
namespace {

// The fixture builds a 50-point line series with its own value axes and shows the view, so the
// chart has a laid-out geometry to compare before and after printing.
class PrintChartTest : public ::testing::Test
{
protected:
    PrintChartTest()
    {
        auto *series = new QLineSeries;
        series->setName(QStringLiteral("Freezer[E004010000001111]"));
        // i % 7 runs from 0 to 6, so the values span 20 to 26, the Min and Max in the title,
        // inside the 19 to 28 axis.
        for (int i = 0; i < 50; ++i)
            series->append(i, 20 + (i % 7));
        chart->addSeries(series);
        auto *y = new QValueAxis;
        y->setRange(19, 28);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(y);
        auto *x = new QValueAxis;
        x->setRange(0, 49);
        chart->addAxis(x, Qt::AlignBottom);
        series->attachAxis(x);
        chart->setTitle(QStringLiteral("Freezer 2024/03/05 00:00 ~ 2024/03/06 23:59  Min : [20]  Max : [26]"));
        view.resize(640, 400);
        view.show();
    }

    QString pdf = test::freshFolder(QStringLiteral("print")) + QStringLiteral("/chart.pdf");
    // Declared before view, so it exists when the view is built from it; the view takes ownership
    // of the chart.
    QChart *chart = new QChart;
    QChartView view{chart};
};

TEST_F(PrintChartTest, OneLandscapePageWithTheTitleWhateverTheOrientationBefore)
{
    // Both starting orientations must give the same landscape page and must get their own
    // orientation back afterwards.
    for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        SCOPED_TRACE(orientation);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(orientation);
        const QRectF chartBefore = chart->geometry();

        ASSERT_TRUE(printChartOn(printer, *chart, QStringLiteral("Freezer 2024/03/05")));
        EXPECT_EQ(printer.pageLayout().orientation(), orientation);
        EXPECT_EQ(chart->geometry(), chartBefore);

        const QString info = test::programOutput(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +1\\n")))) << info.toStdString();
        // A4 landscape is about 841.9 by 595.3 points, so a width of 841 or 842 before a height of
        // 595 proves the page was turned.
        EXPECT_TRUE(
            info.contains(QRegularExpression(QStringLiteral("Page size: +84[12](\\.\\d+)? x 595(\\.\\d+)? pts"))))
            << info.toStdString();
        // The third argument of printChartOn becomes the PDF document title.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title: +Freezer 2024/03/05\\n"))))
            << info.toStdString();

        const QString text = test::programOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        // pdftotext joins runs of blanks, so the title is checked in parts.
        EXPECT_TRUE(text.contains(QStringLiteral("2024/03/06 23:59")) && text.contains(QStringLiteral("Min : [20]"))
                    && text.contains(QStringLiteral("Max : [26]")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Freezer[E004010000001111]"))) << text.toStdString();
    }
}

// A folder that does not exist makes the job fail, and the orientation must still be put back.
TEST_F(PrintChartTest, FailedJobIsReportedAndTheOrientationRestored)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QStringLiteral("/nonexistent-folder/chart.pdf"));
    printer.setPageOrientation(QPageLayout::Portrait);
    EXPECT_FALSE(printChartOn(printer, *chart, QStringLiteral("x")));
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
}

TEST_F(PrintChartTest, CancelledDialogChangesNothing)
{
    // This printer's orientation is checked after printChart, so it must come back as it is set
    // here.
    QPrinter &printer = chartPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Portrait);
    // The zero-delay timer fires once an event loop runs, which is inside the modal dialog
    // printChart opens; closing that dialog cancels the print.
    QTimer::singleShot(0, [] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    printChart(*chart, QStringLiteral("x"));
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
} // namespace plova
