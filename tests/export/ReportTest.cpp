/*
 * Tests the tag list report and the command that opens its preview. The command turns the rows of
 * a main-window grid into report rows, disables the window while the preview runs and enables it
 * again after. It starts no preview for a false flag, for an empty grid, or while one is already
 * running. The fixture's preview callback prints each report to a PDF and records what it saw, and
 * the tests read that PDF back with pdfinfo and pdftotext to check the page size, the page count,
 * the paging of long lists and the total line.
 */
#include "export/TagListReport.h"
#include "export/TagReportCommand.h"

#include "support/TestEnv.h"

#include <QPrinter>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace plova;

namespace {

QString pdfText(const QString &pdf, int page)
{
    const QString n = QString::number(page);
    // Setting -f and -l to the same page gives the text of that one page, laid out as printed.
    return test::programOutput("pdftotext", {"-layout", "-f", n, "-l", n, pdf, "-"});
}

QString pdfInfo(const QString &pdf, const QString &field)
{
    // The field goes into the pattern unescaped; "Pages" and "Page size" hold no pattern
    // characters.
    const QRegularExpression line("^" + field + ":\\s*(.*)$", QRegularExpression::MultilineOption);
    return line.match(test::programOutput("pdfinfo", {pdf})).captured(1).trimmed();
}

// Prints the report the way the preview does, but into a PDF file.
QString printToPdf(const TagListReport &report)
{
    const QString path = test::freshFolder("report") + "/report.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // The page setup must come before print, which paints on the printer as it is then set.
    TagListReport::setupPage(printer);
    report.print(printer);
    return path;
}

void addRow(QStandardItemModel &grid, const QStringList &cells)
{
    QList<QStandardItem *> row;
    for (const QString &cell : cells)
        row << new QStandardItem(cell);
    grid.appendRow(row);
}

// A main window with its eight-column grid, and a report command whose
// preview prints to PDF and notes what it saw.
class TagReportTest : public ::testing::Test
{
protected:
    void SetUp() override { grid.setColumnCount(8); }

    // Declared before window, but the lambda touches the other members only when command.run calls
    // it, after all of them are built. nested runs last so it can re-enter the command or throw
    // from inside the preview.
    TagReportCommand command{[this](const TagListReport &report) {
        ++previews;
        // This records the window's state while the preview is open.
        windowEnabledDuringPreview = window.isEnabled();
        rows = report.rows();
        pdf = printToPdf(report);
        if (nested)
            nested();
    }};
    QWidget window;
    QStandardItemModel grid;
    int previews = 0;
    bool windowEnabledDuringPreview = true;
    QList<TagReportRow> rows;
    QString pdf;
    std::function<void()> nested;
};

} // namespace

TEST_F(TagReportTest, TagNotYetReadGivesOneRowOnAnA4PortraitPage)
{
    // Date, time, temperature and humidity are empty, as for a tag not yet read; the eighth column
    // is not part of the report row.
    addRow(grid, {"1", "Cold Room", "E004010000000001", "", "", "", "", "      v"});
    command.run(window, true, grid, QString());

    ASSERT_EQ(previews, 1);
    EXPECT_FALSE(windowEnabledDuringPreview);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_FALSE(command.inProgress());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].no, "1");
    EXPECT_EQ(rows[0].name, "Cold Room");
    // An empty date and an empty time, joined by one space, give " ".
    EXPECT_EQ(rows[0].dateTime, " ");
    EXPECT_EQ(rows[0].temperature, "");

    EXPECT_EQ(pdfInfo(pdf, "Pages"), "1");
    // A4 in points, portrait: 595.3 wide, 841.9 high.
    const QRegularExpressionMatch size =
        QRegularExpression("^([\\d.]+) x ([\\d.]+) pts").match(pdfInfo(pdf, "Page size"));
    ASSERT_TRUE(size.hasMatch()) << pdfInfo(pdf, "Page size").toStdString();
    EXPECT_NEAR(size.captured(1).toDouble(), 595.3, 1.0);
    EXPECT_NEAR(size.captured(2).toDouble(), 841.9, 1.0);
    const QString text = pdfText(pdf, 1);
    for (const char *expected : {"No", "Name", "DateTime", "Temperature", "Total:", "Cold Room"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    EXPECT_TRUE(QRegularExpression("Total:\\s+1\\s*$").match(text.trimmed()).hasMatch()) << text.toStdString();
}

TEST_F(TagReportTest, DetailRowsCarryGridColumnsCutToFieldSizes)
{
    // The first row has a 60-character name and a humidity; the second has a temperature with
    // seven decimals and no humidity.
    addRow(grid, {"12", QString(60, 'n'), "E004010000000001", "2008/05/22", "10:11:12", "21.50", "55.00", ""});
    addRow(grid, {"13", "Freezer", "E004010000000002", "2008/05/22", "10:11:13", "-18.2512345", "", ""});
    command.run(window, true, grid, QString());

    ASSERT_EQ(rows.size(), 2);
    // The name is cut to 50 characters.
    EXPECT_EQ(rows[0].name, QString(50, 'n'));
    EXPECT_EQ(rows[0].dateTime, "2008/05/22 10:11:12");
    EXPECT_EQ(rows[0].temperature, "21.50");
    // "-18.2512345" is cut to its first 10 characters, "-18.251234".
    EXPECT_EQ(rows[1].temperature, "-18.251234");
    const QString text = pdfText(pdf, 1);
    EXPECT_TRUE(text.contains("2008/05/22 10:11:13")) << text.toStdString();
    EXPECT_TRUE(text.contains("-18.251234")) << text.toStdString();
}

TEST(TagReportPaging, RowsBeyondAPageGoOnNextPagesUnderThePageHeader)
{
    // First page: header, headings and 46 rows; later pages 48 rows. The
    // total goes to a page of its own when it does not fit under the rows.
    const struct
    {
        int rows;
        int pages;
    } cases[] = {{45, 1}, {46, 2}, {92, 2}, {93, 3}, {100, 3}};
    for (const auto &c : cases) {
        TagListReport report;
        // The qlbl fields hold the page header and the texts the checks below look for.
        report.qlbl00 = "Plova Tags";
        report.qlbl01 = "No";
        report.qlbl02 = "Name";
        report.qlbl03 = "DateTime";
        report.qlbl04 = "Temperature";
        report.qlbl05 = "Total:";
        for (int i = 1; i <= c.rows; ++i)
            report.appendRow(QString::number(i), QStringLiteral("Tag%1").arg(i), "2008/05/22 10:11:12", "21.50");
        const QString pdf = printToPdf(report);

        ASSERT_EQ(pdfInfo(pdf, "Pages"), QString::number(c.pages)) << c.rows;
        const QString last = pdfText(pdf, c.pages);
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("Total:\\s+%1\\s*$").arg(c.rows)).match(last.trimmed()).hasMatch())
            << c.rows << "\n"
            << last.toStdString();
        // The page header repeats on the last page; the headings do not.
        EXPECT_TRUE(last.contains("Plova Tags")) << c.rows;
        if (c.pages > 1) {
            EXPECT_FALSE(last.contains("DateTime")) << "headings only once, rows " << c.rows;
        }
        if (c.rows > 46) {
            EXPECT_TRUE(pdfText(pdf, 1).contains("Tag46")) << c.rows;
            EXPECT_FALSE(pdfText(pdf, 1).contains("Tag47")) << c.rows;
            EXPECT_TRUE(pdfText(pdf, 2).contains("Tag47")) << c.rows;
        }
    }
}

TEST_F(TagReportTest, GuardsKeepASecondReportFromStarting)
{
    addRow(grid, {"1", "Cold Room", "E004010000000001", "", "", "", "", ""});
    // With false as the second argument, the command shows no preview.
    command.run(window, false, grid, QString());
    EXPECT_EQ(previews, 0);

    // This runs inside the first preview, while the command is still in progress, and that nested
    // run must not open a second preview. nested is cleared first, so no later preview calls it
    // again.
    nested = [this] {
        EXPECT_TRUE(command.inProgress());
        nested = nullptr;
        command.run(window, true, grid, QString());
    };
    command.run(window, true, grid, QString());
    EXPECT_EQ(previews, 1);

    // A grid with no rows gives no preview.
    QStandardItemModel empty(0, 8);
    command.run(window, true, empty, QString());
    EXPECT_EQ(previews, 1);
}

TEST_F(TagReportTest, FailedPreviewStillEnablesTheWindow)
{
    addRow(grid, {"1", "Cold Room", "E004010000000001", "", "", "", "", ""});
    // The throw leaves the preview callback. The checks below are reached only if run does not
    // pass it on, and they need the window enabled and the guard cleared.
    nested = [] { throw std::runtime_error("printer gone"); };
    command.run(window, true, grid, QString());
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_FALSE(command.inProgress());

    nested = nullptr;
    // A later run must show its preview again.
    command.run(window, true, grid, QString());
    EXPECT_EQ(previews, 2);
}
