/*
 * Runs the Report command: it copies each row of the tag list model into a TagListReport, fills
 * the labels and hands the report to the preview function given at construction, with the main
 * window disabled meanwhile. The m_inProgress flag keeps a second run from starting while the
 * preview is open.
 */
#include "export/TagReportCommand.h"

#include <QAbstractItemModel>
#include <QWidget>

namespace plova {

namespace {

QString cell(const QAbstractItemModel &rows, int row, int column) { return rows.index(row, column).data().toString(); }

} // namespace

TagReportCommand::TagReportCommand(Preview preview)
    : m_preview(std::move(preview))
{
}

void TagReportCommand::run(QWidget &mainWindow, bool commandsEnabled, const QAbstractItemModel &rows,
                           const QString &title)
{
    // A run started from inside the open preview returns here, because m_inProgress is still set.
    if (!commandsEnabled || m_inProgress || rows.rowCount() == 0)
        return;
    m_inProgress = true;
    mainWindow.setEnabled(false);
    try {
        TagListReport report;
        report.font = TagListReport::standardFont();
        report.color = Qt::black;
        for (int r = 0; r < rows.rowCount(); ++r)
            report.appendRow(cell(rows, r, 0), cell(rows, r, 1), cell(rows, r, 3) + QLatin1Char(' ') + cell(rows, r, 4),
                             cell(rows, r, 5));
        report.qlbl00 = title;
        report.qlbl01 = QStringLiteral("No");
        report.qlbl02 = QStringLiteral("Name");
        report.qlbl03 = QStringLiteral("DateTime");
        report.qlbl04 = QStringLiteral("Temperature");
        report.qlbl05 = QStringLiteral("Total:");
        m_preview(report);
    } catch (...) {
        // A report that fails ends silently; the window must come back.
    }
    // Reached after the preview returns or after any exception, so the window always comes back
    // enabled and in front.
    m_inProgress = false;
    mainWindow.setEnabled(true);
    mainWindow.raise();
    mainWindow.activateWindow();
}

} // namespace plova
