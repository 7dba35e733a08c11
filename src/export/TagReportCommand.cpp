#include "export/TagReportCommand.h"

#include <QTableWidget>

namespace plova {

namespace {

QString cell(const QTableWidget &grid, int row, int column)
{
    const QTableWidgetItem *item = grid.item(row, column);
    return item ? item->text() : QString();
}

} // namespace

TagReportCommand::TagReportCommand(Preview preview)
    : m_preview(std::move(preview))
{
}

void TagReportCommand::run(QWidget &mainWindow, bool commandsEnabled, const QTableWidget &grid, const QString &title)
{
    if (!commandsEnabled || m_inProgress || grid.rowCount() == 0)
        return;
    m_inProgress = true;
    mainWindow.setEnabled(false);
    try {
        TagListReport report;
        report.font = TagListReport::standardFont();
        report.color = Qt::black;
        for (int r = 0; r < grid.rowCount(); ++r)
            report.appendRow(cell(grid, r, 0), cell(grid, r, 1), cell(grid, r, 3) + QLatin1Char(' ') + cell(grid, r, 4),
                             cell(grid, r, 5));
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
    m_inProgress = false;
    mainWindow.setEnabled(true);
    mainWindow.raise();
    mainWindow.activateWindow();
}

} // namespace plova
