/*
 * Lists the readers stored in the settings file in a read-only, single-selection grid and lets the
 * user add, edit, delete and select the active one. Each change reloads the grid from the
 * ReaderStore and compares the rows before and after to write audit entries. Select updates the
 * store and the AppContext's active reader, auditing only when the active key changes. Add and
 * Edit run a ReaderDialog modally over the store and then reload. The first show loads the list,
 * and when it is empty it opens Add after the window appears.
 */
#include "ui/ReaderListWindow.h"

#include "alarm/AuditRecord.h"
#include "settings/AppContext.h"
#include "ui/ColumnFit.h"
#include "ui/MessageBoxes.h"
#include "ui/ReaderDialog.h"
#include "ui/ScreenFit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plova {

namespace {

// Header title and pixel width of one grid column.
struct ColumnLayout
{
    const char *title;
    int width;
};

constexpr ColumnLayout kColumns[] = {{"No", 30}, {"Name", 100}, {"Communications Mode", 159}};
// This must equal the number of entries in kColumns, since the loops index kColumns by this count.
constexpr int kColumnCount = 3;

} // namespace

ReaderListWindow::ReaderListWindow(AppContext &context, QWidget *parent)
    : QDialog(parent),
      m_context(context),
      m_store(IniFile(context.paths.settingsFile, writeFailureBox(this)))
{
    setObjectName(QStringLiteral("frmReaderList"));
    setWindowTitle(QStringLiteral("Reader List"));

    grdReader = new QTableWidget(this);
    grdReader->setObjectName(QStringLiteral("grdReader"));
    grdReader->setColumnCount(kColumnCount);
    int gridWidth = 0;
    std::vector<int> columnWidths;
    for (int c = 0; c < kColumnCount; ++c) {
        grdReader->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromLatin1(kColumns[c].title)));
        columnWidths.push_back(kColumns[c].width);
        gridWidth += kColumns[c].width;
    }
    grdReader->verticalHeader()->hide();
    grdReader->verticalHeader()->setDefaultSectionSize(22);
    grdReader->horizontalHeader()->setHighlightSections(false);
    new ColumnFit(grdReader, columnWidths);
    grdReader->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdReader->setSelectionMode(QAbstractItemView::SingleSelection);
    grdReader->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Width: 30+100+159 = 289 pixels of columns, plus two frame widths, plus 18 more pixels. The
    // height is fixed at 240.
    grdReader->setFixedSize(gridWidth + 2 * grdReader->frameWidth() + 18, 240);

    auto makeButton = [this](const char *name, const char *text) {
        auto *button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(QString::fromLatin1(name));
        // With autoDefault off, a focused button does not become the default, so Enter does not
        // press it.
        button->setAutoDefault(false);
        return button;
    };
    btnSelect = makeButton("btnSelect", "Select");
    btnAdd = makeButton("btnAdd", "Add");
    btnEdit = makeButton("btnEdit", "Edit");
    btnDelete = makeButton("btnDelete", "Delete");
    btnExit = makeButton("btnExit", "&Exit");

    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {btnSelect, btnAdd, btnEdit, btnDelete})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(btnExit);

    auto *body = new QHBoxLayout;
    body->addWidget(grdReader, 1);
    body->addLayout(buttons);

    sbMain = new QStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setSizeGripEnabled(false);
    m_statusPanel = new QLabel(sbMain);
    // Plain text, so a reader name is shown as typed and is never read as rich text.
    m_statusPanel->setTextFormat(Qt::PlainText);
    sbMain->addWidget(m_statusPanel, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(body);
    layout->addWidget(sbMain);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSelect, &QPushButton::clicked, this, &ReaderListWindow::btnSelectClick);
    connect(btnAdd, &QPushButton::clicked, this, &ReaderListWindow::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &ReaderListWindow::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &ReaderListWindow::btnDeleteClick);
    connect(btnExit, &QPushButton::clicked, this, &ReaderListWindow::btnExitClick);
    connect(grdReader, &QTableWidget::cellDoubleClicked, this, &ReaderListWindow::grdReaderDblClick);
}

QString ReaderListWindow::statusText() const { return m_statusPanel->text(); }

void ReaderListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        keepOnScreen(this);
        formShow();
    }
}

void ReaderListWindow::loadList()
{
    m_rows = m_store.loadList();
    grdReader->clearContents();
    grdReader->setRowCount(m_rows.size());
    for (int r = 0; r < m_rows.size(); ++r) {
        const ReaderRow &row = m_rows[r];
        // The No column is the row's 1-based position, not a stored number, so the rows renumber
        // after a delete.
        const QString cells[kColumnCount] = {QString::number(r + 1), row.entry.name, row.entry.displayText()};
        for (int c = 0; c < kColumnCount; ++c)
            grdReader->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Selects the last row. An empty list gives -1, which selectRow ignores.
    selectRow(m_rows.size() - 1);
}

void ReaderListWindow::selectRow(int row)
{
    // Out-of-range rows, including -1 from an empty list, are ignored.
    if (row < 0 || row >= m_rows.size())
        return;
    grdReader->setCurrentCell(row, 0);
    grdReader->selectRow(row);
}

void ReaderListWindow::formShow()
{
    loadList();
    // An empty list skips the status text here; it is set if Add later runs select().
    if (m_rows.isEmpty()) {
        // Once the list is on screen, so the setup dialog sits above it.
        QMetaObject::invokeMethod(this, &ReaderListWindow::btnAddClick, Qt::QueuedConnection);
        return;
    }
    // The grid opens on the top row, replacing the last-row selection made by loadList.
    selectRow(0);
    grdReader->scrollToTop();
    m_statusPanel->setText(readerListStatusText(m_context.reader));
}

void ReaderListWindow::select()
{
    const int row = grdReader->currentRow();
    // selected is null when no row is current, and the store's select receives that null.
    const ReaderRow *selected = row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
    // before and storedBefore are snapshots for the audit entry, because select changes
    // m_context.reader and the stored active value.
    const ActiveReader before = m_context.reader;
    const QString storedBefore = m_store.activeValue();
    m_store.select(selected, m_context.reader);
    // Another reader in use; the same one stored anew after an edit is
    // that edit's change.
    if (m_context.reader.key != before.key)
        auditNow(m_context, {QStringLiteral("active reader"), selected ? selected->entry.name : before.name,
                             storedBefore, m_store.activeValue()});
    m_statusPanel->setText(readerListStatusText(m_context.reader));
}

void ReaderListWindow::btnSelectClick()
{
    select();
    // The window closes with Accepted whether or not a row was current.
    accept();
}

void ReaderListWindow::grdReaderDblClick() { btnSelectClick(); }

void ReaderListWindow::btnAddClick()
{
    if (ReaderStore::isFull(m_rows)) {
        showMessage(this, QStringLiteral("Reader List Full !!  (NAME100 is in use: delete a reader first)"));
        return;
    }
    // The copy is taken before the dialog so auditEdits can compare. A cancelled dialog reloads an
    // unchanged list, and each row is then audited as "reader changed" with equal old and new
    // values.
    const QList<ReaderRow> before = m_rows;
    {
        // The inner scope destroys the dialog before the list reloads.
        ReaderDialog setup(m_store, QString(), ReaderStore::nextNumber(m_rows), this);
        setup.exec();
    }
    loadList();
    auditEdits(before);
    // A new entry becomes active only when no reader is active yet. select() uses the current row,
    // which loadList left on the last one.
    if (!m_context.reader.isSet())
        select();
}

void ReaderListWindow::btnEditClick()
{
    const int row = grdReader->currentRow();
    // With an empty list or no current row, there is nothing to edit.
    if (m_rows.isEmpty() || row < 0)
        return;
    const QList<ReaderRow> before = m_rows;
    {
        // In edit mode ReaderDialog gives nameForSave 1, not this number.
        ReaderDialog setup(m_store, m_rows[row].key, ReaderStore::nextNumber(m_rows), this);
        setup.exec();
    }
    loadList();
    auditEdits(before);
    // The row is clamped if the list shrank: row 4 in a list now of 3 rows selects row 2. select()
    // then makes that row active, so Edit also selects.
    selectRow(qMin(row, int(m_rows.size()) - 1));
    select();
}

void ReaderListWindow::btnDeleteClick()
{
    const int row = grdReader->currentRow();
    if (m_rows.isEmpty() || row < 0)
        return;
    // No is the default button, so Enter keeps the reader.
    if (!askNoByDefault(this, QStringLiteral("Delete ?")))
        return;
    const QList<ReaderRow> before = m_rows;
    // The reader is removed from the store by key, and the grid is reloaded from the store rather
    // than edited in place.
    m_store.remove(m_rows[row].key);
    loadList();
    auditEdits(before);
    if (!m_rows.isEmpty()) {
        selectRow(0);
        grdReader->scrollToTop();
    }
    // After a delete the first row, if any, becomes active. With an empty list select() receives
    // null.
    select();
}

void ReaderListWindow::btnExitClick() { reject(); }

void ReaderListWindow::auditEdits(const QList<ReaderRow> &before) const
{
    // Rows are matched by key, not by position, so a reader keeps its identity when the rows
    // renumber.
    const auto find = [](const QList<ReaderRow> &rows, const QString &key) -> const ReaderRow * {
        for (const ReaderRow &row : rows)
            if (row.key == key)
                return &row;
        return nullptr;
    };
    // Every current row is audited: a known key as changed, even when its values are equal, and a
    // new key as added.
    for (const ReaderRow &row : m_rows) {
        if (const ReaderRow *old = find(before, row.key))
            auditNow(m_context,
                     {QStringLiteral("reader changed"), row.entry.name, old->entry.value(), row.entry.value()});
        else
            auditNow(m_context, {QStringLiteral("reader added"), row.entry.name, QString(), row.entry.value()});
    }
    // Keys present before but gone now are audited as removed, with their old value.
    for (const ReaderRow &old : before)
        if (!find(m_rows, old.key))
            auditNow(m_context, {QStringLiteral("reader removed"), old.entry.name, old.entry.value(), QString()});
}

} // namespace plova
