/*
 * Produces the data log viewer's output for the range last passed to setViewed. Rows are written
 * as CSV through exportRangeCsv. A report is saved as PDF or printed after gatherReport fills a
 * RangeReport and computes its statistics. The ask methods show a file or print dialog and then
 * call the direct methods, which also work without a dialog. Results go to the status bar, except
 * a failed print, which gets a critical box. setViewed must run first: exportCsv and gatherReport
 * return false while no request is held.
 */
#include "ui/RangeOutput.h"

#include "alarm/LoginName.h"
#include "datalog/LogQueries.h"
#include "datalog/RangeTableModel.h"
#include "datalog/ViewerSource.h"
#include "export/PrintChart.h"
#include "export/RangeCsvExport.h"
#include "export/RangeReport.h"
#include "monitor/LimitRecord.h"
#include "settings/AppContext.h"
#include "ui/MessageBoxes.h"
#include "ui/StepProgress.h"
#include "ui/TagLimitsInForce.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <algorithm>

namespace plova {

// source is a reference to the viewer's unique_ptr, so whichever source the viewer holds when an
// export runs is the one used. The viewer, status bar, context, rows and that pointer must all
// outlive this object.
RangeOutput::RangeOutput(QWidget &viewer, QStatusBar &status, const AppContext &context, RangeTableModel &rows,
                         const std::unique_ptr<ViewerSource> &source)
    : m_viewer(viewer),
      m_status(status),
      m_context(context),
      m_rows(rows),
      m_source(source)
{
}

RangeOutput::~RangeOutput() = default;

void RangeOutput::setViewed(const QString &name, const RangeRequest &request)
{
    m_name = name;
    // A copy is stored, so the caller's request need not outlive this call.
    m_request = std::make_unique<RangeRequest>(request);
}

void RangeOutput::askAndExportCsv(const QString &proposedPath)
{
    if (m_rows.totalRows() == 0)
        return;
    const QString path = QFileDialog::getSaveFileName(&m_viewer, QStringLiteral("Export CSV"), proposedPath,
                                                      QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (!path.isEmpty())
        exportCsv(path);
}

bool RangeOutput::exportCsv(const QString &path)
{
    RangeRows *range = m_rows.view();
    // view() may be null. A null view, a zero-row view or no setViewed yet returns false without
    // touching the status bar.
    if (!range || range->rowCount() == 0 || !m_request)
        return false;
    StepProgress progress(&m_viewer, QStringLiteral("Exporting..."));
    const ExportResult result = exportRangeCsv(*range, m_name, m_request->uid, path,
                                               [&](qint64 done, qint64 total) { return progress.report(done, total); });
    // Only Failed and Written reach the status bar. Any other result leaves it as it was and
    // returns false.
    if (result == ExportResult::Failed)
        m_status.showMessage(QStringLiteral("Could not write ") + QDir::toNativeSeparators(path));
    else if (result == ExportResult::Written)
        m_status.showMessage(savedText(path));
    return result == ExportResult::Written;
}

void RangeOutput::askAndSaveReportPdf(const QString &proposedPath)
{
    if (m_rows.totalRows() == 0)
        return;
    const QString path = QFileDialog::getSaveFileName(&m_viewer, QStringLiteral("Save report"), proposedPath,
                                                      QStringLiteral("PDF files (*.pdf);;All files (*)"));
    if (!path.isEmpty())
        saveReportPdf(path);
}

void RangeOutput::askAndPrintReport()
{
    if (m_rows.totalRows() == 0)
        return;
    QPrinter &printer = chartPrinter();
    QPrintDialog dialog(&printer, &m_viewer);
    // printReport runs only when the dialog is accepted, so a cancelled dialog shows nothing.
    if (dialog.exec() == QDialog::Accepted && !printReport(printer))
        QMessageBox::critical(&m_viewer, QStringLiteral("Message"), QStringLiteral("The report could not be printed."));
}

bool RangeOutput::gatherReport(RangeReport &report)
{
    if (m_rows.totalRows() == 0 || !m_request)
        return false;
    const QString &uid = m_request->uid;
    // The journal from its start: the limits at the range's start may have
    // been recorded long before it.
    const RangeSpan span = rangeSpan(*m_request);
    const QList<AlarmEvent> journal = m_source->alarmEvents(
        {QString(), QDateTime::fromMSecsSinceEpoch(0), QDateTime::fromMSecsSinceEpoch(span.endMs), m_request->station});
    // A problem reported by the source after the journal read aborts the report, with the source's
    // text in the status bar.
    if (!m_source->problem().isEmpty()) {
        m_status.showMessage(m_source->problem());
        return false;
    }
    // The report is built before the statistics pass so that pass can read report.request and
    // report.limitPeriods().
    report = {
        m_name,
        uid,
        *m_request,
        limitPairInForce(m_context, uid, Quantity::Temperature),
        limitPairInForce(m_context, uid, Quantity::Humidity),
        {},
        recordedLimitPeriods(journal, uid, m_context.monitor),
        reportEvents(journal, uid, span),
        {QDateTime::currentDateTime(), loginName(), QCoreApplication::applicationVersion(), m_source->identity()}};
    // The wait cursor is reset right after computeStatistics returns, whatever its result.
    m_viewer.setCursor(Qt::WaitCursor);
    StepProgress progress(&m_viewer, QStringLiteral("Gathering the report..."));
    const qint64 total = m_rows.totalRows();
    const StatisticsResult result = m_source->computeStatistics(
        report.request, report.limitPeriods(), countingRulesInForce(m_context), report.statistics,
        RangeStatistics::kChartColumns, [&](qint64 done) { return progress.report(done, std::max(done, total)); });
    m_viewer.unsetCursor();
    if (result == StatisticsResult::Failed)
        m_status.showMessage(m_source->problem());
    // Only Done counts. Failed puts the source's problem in the status bar; any other result
    // returns false silently.
    return result == StatisticsResult::Done;
}

bool RangeOutput::saveReportPdf(const QString &path)
{
    RangeReport report;
    if (!gatherReport(report))
        return false;
    if (writeRangeReportPdf(report, path)) {
        m_status.showMessage(savedText(path));
        return true;
    }
    m_status.showMessage(QStringLiteral("Could not write ") + QDir::toNativeSeparators(path));
    return false;
}

bool RangeOutput::printReport(QPrinter &printer)
{
    RangeReport report;
    // && short-circuits, so nothing is printed when gathering fails. The printer's result is what
    // askAndPrintReport reacts to.
    return gatherReport(report) && printRangeReport(report, printer);
}

} // namespace plova
