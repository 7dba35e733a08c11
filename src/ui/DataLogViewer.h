#pragma once

#include "central/PgConnection.h"
#include "datalog/ChartDetail.h"

#include <QString>
#include <QWidget>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace plova {

struct AppContext;
class AlarmLogPage;
class AuditTrailPage;
class CentralWait;
class ChartSpan;
class RangeTableModel;
class RangeOutput;
struct RangeReport;
class ViewerChartPage;
class ViewerSource;

// The data log viewer: the tags of the data log on the left; for the chosen
// tag and range of dates and times its readings as a table and as a
// temperature and a humidity chart with their extremes, each chart printable.
// The rows come from this station's data log or, when a central database is
// set, from that database (every station's tags). Non-modal; closing it only
// hides it.
class DataLogViewer : public QWidget
{
    Q_OBJECT
public:
    explicit DataLogViewer(AppContext &context, QWidget *parent = nullptr);
    ~DataLogViewer() override;

    // Texts built by the last View that found rows; empty otherwise.
    const QString &temperaturePrintTitle() const { return m_temperaturePrintTitle; }
    const QString &humidityPrintTitle() const { return m_humidityPrintTitle; }
    const RangeTableModel &rows() const { return *m_rows; }
    AlarmLogPage &alarms() const { return *m_alarms; }
    AuditTrailPage &auditTrail() const { return *m_audit; }
    // The "Alarms" page for all tags over the whole day.
    void showAlarmsFor(const QDate &day);
    // How finely the charts' points were read for the span they show.
    ChartDetail chartDetail() const { return m_chartDetail; }

    // The entries of the source choice.
    enum Source { LocalSource, CentralSource };
    Source source() const;
    // How long a read of the central database may wait, from the next
    // choice of that source on.
    void setCentralLimits(const PgLimits &limits) { m_centralLimits = limits; }

public slots:
    void formShow();
    // Reads from the source chosen in cbSource from now on; back to this
    // station's log, with the reason in the status bar, when the central
    // database cannot be reached.
    void cbSourceChange();
    void loadUidList();
    void view();
    void sortByColumn(int column);
    void grdUIDClick();
    void btnPrint1Click();
    void btnPrint2Click();
    // Asks for a file name and exports the viewed range to it.
    void btnExportClick();
    // Writes the viewed range as CSV to `path`, with a progress dialog that
    // can cancel it; true once the file is complete.
    bool exportCsv(const QString &path);
    // Ask for a file name or a printer and hand the viewed range's report to
    // saveReportPdf() or printReport().
    void btnReportPdfClick();
    void btnReportPrintClick();
    // The viewed range's report, its figures gathered with a progress
    // dialog that can cancel them; true once saved or printed.
    bool saveReportPdf(const QString &path);
    bool printReport(QPrinter &printer);
    // "Verify Data Log": whether this station's data log is as written, in
    // a message.
    void btnVerifyClick();
    // What saveReportPdf() and printReport() write of the viewed range.
    bool gatherReport(RangeReport &report);

protected:
    void showEvent(QShowEvent *event) override;
    // Cancels a read of the central database that runs.
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void setCentralBusy(bool busy);
    // Offers the central database while one is set.
    void offerSources();
    // Empties the table and the charts.
    void clearView();
    QString tagCell(int column) const;
    void showLimits();
    void showSpan(bool settled);
    bool prepareSource();
    int chartColumns() const;
    void showWindowBar();
    void moveCurrentRow(int step);
    void listAlarms();
    bool hasTagRow() const;
    // In the data folder, named after the tag and the range's dates.
    QString proposedPath(const QString &extension) const;

    AppContext &m_context;
    std::unique_ptr<ViewerSource> m_source;
    RangeTableModel *m_rows = nullptr;
    QString m_temperaturePrintTitle;
    QString m_humidityPrintTitle;
    bool m_placed = false;
    int m_sortedColumn = -1;
    // The time span both charts show; the mouse zooms and pans it.
    ChartSpan *m_span = nullptr;
    ChartDetail m_chartDetail = ChartDetail::Rows;

    QWidget *pnlUid = nullptr;
    QComboBox *cbSource = nullptr;
    QTableWidget *grdUID = nullptr;
    QWidget *pnlRange = nullptr;
    QDateEdit *dtStart = nullptr;
    QDateEdit *dtEnd = nullptr;
    QLineEdit *edTimeStart = nullptr;
    QLineEdit *edTimeEnd = nullptr;
    QLabel *lblTo = nullptr;
    QPushButton *btnView = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnReport = nullptr;
    QPushButton *btnVerify = nullptr;
    QPushButton *btnExit = nullptr;
    QTabWidget *pcMain = nullptr;
    QWidget *tsLog = nullptr;
    QTableView *dgdOData = nullptr;
    QScrollBar *sbRows = nullptr;
    std::unique_ptr<ViewerChartPage> m_temperature;
    std::unique_ptr<ViewerChartPage> m_humidity;
    AlarmLogPage *m_alarms = nullptr;
    AuditTrailPage *m_audit = nullptr;
    QStatusBar *sbMain = nullptr;
    CentralWait *m_wait = nullptr;
    PgLimits m_centralLimits;
    std::unique_ptr<RangeOutput> m_output;
};

} // namespace plova
