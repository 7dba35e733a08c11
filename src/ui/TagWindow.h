#pragma once

#include "link/LinkPorts.h"
#include "monitor/DiscoveryListModel.h"
#include "monitor/DiscoveryLoop.h"
#include "monitor/LoopHost.h"

#include <QDialog>
#include <QString>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QTableView;
class QTimer;

namespace plova {

struct AppContext;
class BusyLamp;
class ReaderLock;
class TagRegistry;

// The tag window: discovers the tags in range of the active reader, lets the
// operator name them, and writes its list back to the tag registry whenever it
// closes. Opened modally, once per visit.
class TagWindow : public QDialog, private DiscoveryView
{
    Q_OBJECT
public:
    // The discovery loop reads on a thread of its own through ports; the
    // tone comes from context.tone (silent when there is none).
    explicit TagWindow(AppContext &context, QWidget *parent = nullptr, LinkPorts ports = qtLinkPorts());
    ~TagWindow() override;

    // From "Read TAG" until the loop has ended entirely.
    bool isDiscovering() const { return m_discovery.isActive(); }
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
    void formShow();
    void formClose();

    void discover();
    void takeReport(const HeardTag &tag);

    // DiscoveryView
    void linkFailed() override;
    void beep(int frequencyHz, int durationMs) override;
    void showRunning(bool running) override;
    void heard(const HeardTag &tag) override;
    void ended() override;
    void nameSelectedRow();
    void showBusyLamp(bool on);

    // Selects the row without it counting as the operator's choice.
    void selectGridRow(int row);
    void makeCurrent(int row);
    void clearCurrent();
    void setCaption(const QString &separator);
    TagRegistry registry();

    AppContext &m_context;
    DiscoveryListModel m_tags;
    ThreadHost m_host;
    DiscoveryLoop m_discovery;
    // Held while the loop polls the reader.
    std::unique_ptr<ReaderLock> m_readerLock;

    bool m_closeRequested = false;
    int m_closeResult = Rejected;
    QString m_currentUid;
    QString m_currentName;
    int m_highestKey = 0;
    // Set while the window itself selects a row.
    bool m_selectingRow = false;

    QLineEdit *edtName = nullptr;
    QLabel *pnMsg = nullptr;
    QTableView *grdUID = nullptr;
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
