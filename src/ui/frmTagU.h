#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QTableWidget;
class QTimer;

namespace plova {

struct AppContext;
struct HeardTag;
class BusyLamp;
class Pump;
class ReaderLink;
class TagRegistry;

// The tag window: discovers the tags in range of the active reader, lets the
// operator name them, and writes its list back to the tag registry whenever it
// closes. Opened modally, once per visit.
class TfrmTag : public QDialog
{
    Q_OBJECT
public:
    // pump carries every wait of the discovery loop; the tone comes from
    // context.tone (silent when there is none).
    TfrmTag(AppContext &context, Pump &pump, QWidget *parent = nullptr);
    ~TfrmTag() override;

    bool isDiscovering() const { return m_running; }
    const QString &currentUid() const { return m_currentUid; }
    const QString &currentName() const { return m_currentName; }

    // Every way of closing ends here: a close asked while discovering stops
    // the loop and takes effect once it has ended; otherwise the list is saved.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void btnReadClick();
    void btnClearClick();
    void btnExitClick();
    void grdUIDClick();
    void grdUIDDblClick();
    void edtNameKeyPress();
    void edtNameExit();
    void sbRSSIChange(int position);
    void tmrBusyTimer();

private:
    void buildControls();
    void FormShow();
    void FormClose();

    void Discover();
    void RequestStop();
    void TakeReport(const HeardTag &tag);
    void NameSelectedRow();
    void ShowBusyLamp(bool on);

    void ResetGrid();
    int AppendRow(const QString &name, const QString &uid);
    int FindUid(const QString &uid) const;
    void SelectGridRow(int row);
    void MakeCurrent(int row);
    void ClearCurrent();
    QString CellText(int row, int column) const;
    void SetCell(int row, int column, const QString &text);
    void SetCaption(const QString &separator);
    TagRegistry Registry() const;
    void Beep(int frequencyHz, int durationMs);

    AppContext &m_context;
    Pump &m_pump;
    std::unique_ptr<ReaderLink> m_link;

    bool m_running = false;
    bool m_closeRequested = false;
    int m_closeResult = Rejected;
    QString m_currentUid;
    QString m_currentName;
    int m_highestKey = 0;

    QLineEdit *edtName = nullptr;
    QLabel *pnMsg = nullptr;
    QTableWidget *grdUID = nullptr;
    QPushButton *btnRead = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnExit = nullptr;
    QScrollBar *sbRSSI = nullptr;
    QLabel *pnRSSI = nullptr;
    QCheckBox *chxKeyFilter = nullptr;
    QStatusBar *sbMain = nullptr;
    QLabel *sbMainText = nullptr;
    BusyLamp *ShapeImage = nullptr;
    QTimer *tmrBusy = nullptr;
};

} // namespace plova
