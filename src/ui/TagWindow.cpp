/*
 * A dialog for naming and registering one reader's tags. On show it loads the reader's registry
 * entries into the grid model m_tags. Read TAG takes a reader lock and starts m_discovery, whose
 * callbacks linkFailed, showRunning, heard and ended report back. Each heard tag that passes the
 * RSSI and key filters is selected, added under a generated name if it is new, and shown with its
 * readings. Selecting a row makes it the current tag in pnMsg, the name box and the caption, and
 * leaving the name box renames that row. Closing waits for a running discovery to end, then saves
 * the list, the current tag and the highest key, and audits the edits and any removed limits.
 */
#include "ui/TagWindow.h"

#include "monitor/TagDiscovery.h"
#include "platform/ReaderLock.h"
#include "platform/Tone.h"
#include "protocol/TagReport.h"
#include "registry/TagRegistry.h"
#include "settings/ActiveReader.h"
#include "settings/AppContext.h"
#include "ui/BusyLamp.h"
#include "ui/ColumnFit.h"
#include "ui/LabelledInput.h"
#include "ui/MessageBoxes.h"
#include "ui/NoCommaValidator.h"
#include "ui/RegistryAudit.h"
#include "ui/ScreenFit.h"
#include "ui/TagLimitsCommand.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <iterator>
#include <vector>

namespace plova {

namespace {

// The least width of each column.
constexpr int kColumnWidths[DiscoveryListModel::ColumnCount] = {30, 94, 138, 44, 41, 113, 79, 87};

// Shown in pnMsg whenever no tag is current.
const QString kNoUid = QStringLiteral("0000000000000000");

constexpr int kErrorBeepHz = 300;
constexpr int kErrorBeepMs = 300;

const char *const kHighlightPanelStyle = "background-color: palette(highlight); color: yellow; font-weight: bold;";

QLabel *makeHighlightPanel(const QString &name, const QString &text, QWidget *parent)
{
    auto *panel = new QLabel(text, parent);
    panel->setObjectName(name);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setStyleSheet(QString::fromLatin1(kHighlightPanelStyle));
    return panel;
}

QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Enter in the name box names a tag; it must not press a button.
    button->setAutoDefault(false);
    button->setMinimumHeight(32);
    return button;
}

} // namespace

TagWindow::TagWindow(AppContext &context, QWidget *parent, LinkPorts ports)
    : QDialog(parent),
      m_context(context),
      m_discovery(*this, m_host, std::move(ports))
{
    setObjectName(QStringLiteral("frmTag"));
    // The controls must exist before the title and status text are set, because sbMainText is
    // created in buildControls.
    buildControls();
    setWindowTitle(QStringLiteral("Reader : ") + m_context.reader.name);
    sbMainText->setText(activeReaderText(m_context.reader));
    // The window starts with the lamp hidden and its blink timer stopped.
    showBusyLamp(false);
}

TagWindow::~TagWindow() = default;

void TagWindow::buildControls()
{
    resize(800, 470);

    auto *nameLabel = makeHighlightPanel(QStringLiteral("lblName"), QStringLiteral("Name:"), this);
    nameLabel->setFrameShape(QFrame::NoFrame);
    nameLabel->setContentsMargins(6, 0, 6, 0);

    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(30);
    edtName->setValidator(new NoCommaValidator(edtName));
    nameByLabel(nameLabel, edtName);
    edtName->setMinimumWidth(220);
    // The filter catches the box losing focus, which renames the selected row (see eventFilter).
    edtName->installEventFilter(this);
    // Enter renames the selected row the same way as leaving the box does.
    connect(edtName, &QLineEdit::returnPressed, this, &TagWindow::edtNameKeyPress);

    pnMsg = makeHighlightPanel(QStringLiteral("pnMsg"), kNoUid, this);
    pnMsg->setMinimumHeight(28);
    QFont msgFont = pnMsg->font();
    msgFont.setPointSizeF(msgFont.pointSizeF() * 1.3);
    pnMsg->setFont(msgFont);

    auto *top = new QHBoxLayout;
    top->addWidget(nameLabel);
    top->addWidget(edtName);
    top->addWidget(pnMsg, 1);

    grdUID = new QTableView(this);
    grdUID->setObjectName(QStringLiteral("grdUID"));
    grdUID->setModel(&m_tags);
    grdUID->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdUID->setSelectionMode(QAbstractItemView::SingleSelection);
    grdUID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdUID->verticalHeader()->hide();
    grdUID->verticalHeader()->setDefaultSectionSize(22);
    grdUID->horizontalHeader()->setHighlightSections(false);
    // Double clicks are caught on the viewport, where the table's mouse events arrive.
    grdUID->viewport()->installEventFilter(this);
    connect(grdUID, &QAbstractItemView::clicked, this, &TagWindow::grdUIDClick);
    // A selection moved from the keyboard also changes the current tag. m_selectingRow silences
    // this while selectGridRow moves the selection itself, which would otherwise clear and reset
    // the current tag in the middle of the update.
    connect(grdUID->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_selectingRow)
            grdUIDClick();
    });
    // Least widths only; unlike the main window's grid, no font samples are given, so the columns
    // do not widen for the text.
    new ColumnFit(grdUID, std::vector<int>(std::begin(kColumnWidths), std::end(kColumnWidths)));

    btnRead = makeButton(QStringLiteral("btnRead"), QStringLiteral("Read T&AG"), this);
    btnClear = makeButton(QStringLiteral("btnClear"), QStringLiteral("Clear[All]"), this);
    btnExit = makeButton(QStringLiteral("btnExit"), QStringLiteral("&Exit"), this);
    connect(btnRead, &QPushButton::clicked, this, &TagWindow::btnReadClick);
    connect(btnClear, &QPushButton::clicked, this, &TagWindow::btnClearClick);
    connect(btnExit, &QPushButton::clicked, this, &TagWindow::btnExitClick);

    auto *commands = new QVBoxLayout;
    commands->addWidget(btnRead);
    commands->addWidget(btnClear);
    commands->addStretch(1);
    commands->addWidget(btnExit);

    auto *middle = new QHBoxLayout;
    middle->addWidget(grdUID, 1);
    middle->addLayout(commands);

    auto *rssiLabel = new QLabel(QStringLiteral("RSSI Filter :"), this);
    rssiLabel->setObjectName(QStringLiteral("lblRSSI"));
    pnRSSI = makeHighlightPanel(QStringLiteral("pnRSSI"), QStringLiteral("0"), this);
    QFont digits = pnRSSI->font();
    digits.setPointSizeF(digits.pointSizeF() * 1.6);
    digits.setBold(true);
    pnRSSI->setFont(digits);
    pnRSSI->setFixedWidth(64);
    sbRSSI = new QScrollBar(Qt::Horizontal, this);
    sbRSSI->setObjectName(QStringLiteral("sbRSSI"));
    // The position is read directly as the threshold in heard, and pnRSSI mirrors it.
    sbRSSI->setRange(0, 255);
    sbRSSI->setPageStep(10);
    sbRSSI->setValue(0);
    setFromKeyboard(sbRSSI);
    nameByLabel(rssiLabel, sbRSSI);
    connect(sbRSSI, &QScrollBar::valueChanged, this, &TagWindow::sbRSSIChange);
    chxKeyFilter = new QCheckBox(QStringLiteral("Key Filter"), this);
    chxKeyFilter->setObjectName(QStringLiteral("chxKeyFilter"));
    // Checked by default, so the key filter applies to every heard tag unless the operator clears
    // it.
    chxKeyFilter->setChecked(true);

    auto *filters = new QHBoxLayout;
    filters->addWidget(rssiLabel);
    filters->addWidget(pnRSSI);
    filters->addWidget(sbRSSI, 1);
    filters->addSpacing(16);
    filters->addWidget(chxKeyFilter);

    sbMain = new QStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setSizeGripEnabled(false);
    sbMainText = new QLabel(sbMain);
    sbMainText->setObjectName(QStringLiteral("sbMainPanel"));
    sbMain->addWidget(sbMainText, 1);
    ShapeImage = new BusyLamp(sbMain);

    tmrBusy = new QTimer(this);
    tmrBusy->setObjectName(QStringLiteral("tmrBusy"));
    // The busy lamp blinks every 250 ms while discovery runs.
    tmrBusy->setInterval(250);
    connect(tmrBusy, &QTimer::timeout, this, &TagWindow::tmrBusyTimer);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(filters);
    layout->addWidget(sbMain);
}

// --- Showing and closing ----------------------------------------------------

void TagWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show the program asks for reloads: a spontaneous one from the window system, such as
    // restoring from minimised, leaves the list and the current tag as they are.
    if (!event->spontaneous()) {
        keepOnScreen(this);
        formShow();
    }
}

void TagWindow::formShow()
{
    // The grid is refilled from the registry on each showing, so rows from an earlier showing that
    // were never saved are dropped.
    m_tags.clear();
    TagEditList loaded;
    // The carried highestKey is the load's starting value, and it is taken back only when the load
    // succeeds.
    loaded.highestKey = m_highestKey;
    if (registry().loadForEditing(m_context.reader.key, loaded)) {
        m_highestKey = loaded.highestKey;
        for (const TagEntry &tag : loaded.rows)
            m_tags.appendTag(tag.name, tag.uid);
    }
    clearCurrent();
    // With rows, the first becomes selected and current; with none, no tag is current.
    if (m_tags.rowCount() > 0) {
        selectGridRow(0);
        grdUID->scrollToTop();
        makeCurrent(0);
    }
}

void TagWindow::done(int result)
{
    // While discovery is active, the close waits: the result is kept and a running read is asked
    // to stop, and ended() calls done again once the run is over. If discovery is active but no
    // longer running, only the request is kept.
    if (m_discovery.isActive()) {
        m_closeRequested = true;
        m_closeResult = result;
        if (m_discovery.isRunning())
            m_discovery.startOrStop(m_context.reader);
        return;
    }
    // Saving happens before QDialog::done, so the registry gets the list however the dialog
    // closes: Exit, the close box, or a double click.
    formClose();
    QDialog::done(result);
}

void TagWindow::formClose()
{
    QList<TagEntry> rows;
    for (const DiscoveryListModel::Tag &tag : m_tags.tags())
        rows.append({tag.name, tag.uid});
    // The order matters: the registered tags and every tag's limits are captured before the save,
    // so the audit can compare before and after, and journalRemoved can see which limits the save
    // dropped.
    const QList<TagEntry> before = registeredTags(m_context);
    const TagLimitsRemovalRecord limits(m_context);
    registry().save(rows, {m_currentName, m_currentUid}, m_highestKey, m_context.reader.key);
    auditTagEdits(m_context, before, registeredTags(m_context));
    limits.journalRemoved();
}

void TagWindow::btnExitClick() { close(); }

// --- Discovery ----------------------------------------------------------------

void TagWindow::btnReadClick()
{
    // A click while discovery is active but not running does nothing.
    if (m_discovery.isRunning())
        m_discovery.startOrStop(m_context.reader);
    else if (!m_discovery.isActive())
        discover();
}

void TagWindow::discover()
{
    // Another program (a monitoring service) may be polling this reader.
    if (m_context.reader.isSet()) {
        QString refusal;
        m_readerLock = takeReaderLock(m_context.paths.dataFolder, m_context.reader.key,
                                      QStringLiteral("plova-temperature"), &refusal);
        // Without the lock nothing starts, and the refusal text is shown.
        if (!m_readerLock) {
            showMessage(this, refusal);
            return;
        }
    }
    m_discovery.startOrStop(m_context.reader);
}

void TagWindow::linkFailed()
{
    pnMsg->setText(QStringLiteral("Communications Error !"));
    beep(kErrorBeepHz, kErrorBeepMs);
}

void TagWindow::showRunning(bool running)
{
    btnRead->setText(running ? QStringLiteral("Stop Read") : QStringLiteral("Read T&AG"));
    btnExit->setEnabled(!running);
    showBusyLamp(running);
}

void TagWindow::heard(const HeardTag &tag)
{
    const DiscoveryFilter filter{sbRSSI->value(), chxKeyFilter->isChecked()};
    // The filter is read for each report, so a change to the scroll bar or the check box during a
    // run applies from the next tag heard.
    if (filter.passes(tag))
        takeReport(tag);
}

void TagWindow::ended()
{
    // The lock taken in discover is held for the whole run and released here, when the run ends.
    m_readerLock.reset();
    // A close asked for during the run is finished now, with the result kept at that time.
    if (m_closeRequested)
        done(m_closeResult);
}

void TagWindow::takeReport(const HeardTag &tag)
{
    // A known UID updates its existing row; an unknown one is appended.
    int row = m_tags.findUid(tag.uid);
    if (row < 0) {
        // No load reads keys beyond the registry's capacity, so the list
        // stops growing there.
        if (m_tags.rowCount() >= TagRegistry::kCapacity) {
            pnMsg->setText(QStringLiteral("Tag list full (%1)").arg(TagRegistry::kCapacity));
            return;
        }
        // The new tag is named after its future row number: a list of four rows gives the new tag
        // discoveredTagName(5).
        row = m_tags.appendTag(discoveredTagName(m_tags.rowCount() + 1), tag.uid);
    }
    selectGridRow(row);
    makeCurrent(row);
    // Two blanks separate the reader from the tag in the caption.
    setCaption(QStringLiteral("  "));
    m_tags.showHeard(row, tag);
}

// --- Selecting, naming, clearing ---------------------------------------------

void TagWindow::grdUIDClick()
{
    clearCurrent();
    // With no valid current index, row -1 becomes row 0, so the first tag becomes current.
    if (m_tags.rowCount() > 0)
        makeCurrent(qMax(grdUID->currentIndex().row(), 0));
    setCaption(QStringLiteral("  "));
}

void TagWindow::grdUIDDblClick()
{
    grdUIDClick();
    // A double click on a tag closes the window with that tag current, so formClose saves it as
    // the chosen tag.
    if (!m_currentUid.isEmpty())
        close();
}

void TagWindow::edtNameKeyPress() { nameSelectedRow(); }

void TagWindow::edtNameExit() { nameSelectedRow(); }

void TagWindow::nameSelectedRow()
{
    if (m_tags.rowCount() > 0)
        m_tags.rename(qMax(grdUID->currentIndex().row(), 0), edtName->text());
    grdUIDClick();
}

void TagWindow::btnClearClick()
{
    // Clears the grid and the reader's registry entries, capturing before and after the same way
    // formClose does, for the audit and the journal.
    if (askYesNo(this, QStringLiteral("Clear All ?"))) {
        m_currentUid.clear();
        pnMsg->setText(kNoUid);
        edtName->clear();
        m_tags.clear();
        const QList<TagEntry> before = registeredTags(m_context);
        const TagLimitsRemovalRecord limits(m_context);
        registry().clearForEditing(m_highestKey);
        auditTagEdits(m_context, before, registeredTags(m_context));
        limits.journalRemoved();
    }
    // Unlike everywhere else, no blanks stand before "Tag : " here.
    setCaption(QString());
}

void TagWindow::sbRSSIChange(int position) { pnRSSI->setText(QString::number(position)); }

bool TagWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtName && event->type() == QEvent::FocusOut) {
        // Switching to another window (a message box) is not leaving the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            edtNameExit();
    } else if (watched == grdUID->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        grdUIDDblClick();
    }
    return QDialog::eventFilter(watched, event);
}

// --- Busy lamp ----------------------------------------------------------------

void TagWindow::showBusyLamp(bool on)
{
    ShapeImage->showIn(on);
    if (on)
        tmrBusy->start();
    else
        tmrBusy->stop();
}

void TagWindow::tmrBusyTimer() { ShapeImage->blink(); }

// --- Grid and current tag -----------------------------------------------------

void TagWindow::selectGridRow(int row)
{
    const QModelIndex name = m_tags.index(row, DiscoveryListModel::ColName);
    // The flag covers both calls, since each of them can emit selectionChanged.
    m_selectingRow = true;
    grdUID->setCurrentIndex(name);
    grdUID->selectRow(row);
    m_selectingRow = false;
    // Scrolling comes after the flag is reset; it does not change the selection.
    grdUID->scrollTo(name);
}

void TagWindow::makeCurrent(int row)
{
    // row must be a valid row: every caller either checks rowCount first or passes a row it has
    // just found or added.
    m_currentUid = m_tags.tag(row).uid;
    m_currentName = m_tags.tag(row).name;
    pnMsg->setText(m_currentUid);
    edtName->setText(m_currentName);
}

void TagWindow::clearCurrent()
{
    m_currentUid.clear();
    m_currentName.clear();
    pnMsg->setText(kNoUid);
    edtName->clear();
}

void TagWindow::setCaption(const QString &separator)
{
    QString caption = QStringLiteral("Reader : ") + m_context.reader.name;
    // Without a current tag the caption shows only the reader; with the separator "  ", a reader
    // R, and a tag Freezer with UID U, it reads "Reader : R  Tag : Freezer[U]".
    if (!m_currentUid.isEmpty())
        caption +=
            separator + QStringLiteral("Tag : ") + m_currentName + QLatin1Char('[') + m_currentUid + QLatin1Char(']');
    setWindowTitle(caption);
}

// A new registry is made on each call, over the settings file, with writeFailureBox(this) as its
// write-failure handler.
TagRegistry TagWindow::registry() { return TagRegistry(IniFile(m_context.paths.settingsFile, writeFailureBox(this))); }

void TagWindow::beep(int frequencyHz, int durationMs)
{
    // With no tone device there is no sound, but the error text in pnMsg still shows.
    if (m_context.tone)
        m_context.tone->play(frequencyHz, durationMs);
}

} // namespace plova
