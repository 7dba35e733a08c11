#pragma once

#include <QString>
#include <memory>

class QPrinter;
class QStatusBar;
class QWidget;

namespace plova {

struct AppContext;
class RangeTableModel;
struct RangeReport;
struct RangeRequest;
class ViewerSource;

// What the data log viewer writes of the range it shows: its rows as CSV,
// its report as PDF or on a printer, each with a progress dialog that can
// cancel it. What became of a file goes to the viewer's status bar.
class RangeOutput
{
public:
    // source is the viewer's, whichever it reads from at the time.
    RangeOutput(QWidget &viewer, QStatusBar &status, const AppContext &context, RangeTableModel &rows,
                const std::unique_ptr<ViewerSource> &source);
    ~RangeOutput();

    // The range a View found rows for.
    void setViewed(const QString &name, const RangeRequest &request);
    const QString &viewedName() const { return m_name; }

    // Ask for a file name (proposing proposedPath) or a printer first.
    void askAndExportCsv(const QString &proposedPath);
    void askAndSaveReportPdf(const QString &proposedPath);
    void askAndPrintReport();

    // True once the file is complete.
    bool exportCsv(const QString &path);
    // True once saved or printed.
    bool saveReportPdf(const QString &path);
    bool printReport(QPrinter &printer);
    // The viewed range's report, its figures gathered with a progress
    // dialog that can cancel them, printed now by this user from the
    // viewer's source; false when cancelled or it cannot be read.
    bool gatherReport(RangeReport &report);

private:
    QWidget &m_viewer;
    QStatusBar &m_status;
    const AppContext &m_context;
    RangeTableModel &m_rows;
    const std::unique_ptr<ViewerSource> &m_source;
    QString m_name;
    // A holder, so the header does not bring the data log's Extremes beside
    // the monitor's.
    std::unique_ptr<RangeRequest> m_request;
};

} // namespace plova
