#pragma once

#include "registry/ReaderStore.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QStatusBar;
class QTableWidget;

namespace plova {

struct AppContext;

// The reader list: the stored readers, the setup dialog for Add and Edit, and
// the choice of the active reader (Select).
class ReaderListWindow : public QDialog
{
    Q_OBJECT
public:
    ReaderListWindow(AppContext &context, QWidget *parent = nullptr);

    // The rows as listed, in grid order (the row table).
    const QList<ReaderRow> &rows() const { return m_rows; }
    QString statusText() const;

public slots:
    void formShow();
    void btnSelectClick();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnExitClick();
    void grdReaderDblClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadList();
    void selectRow(int row);
    void select();
    // The reader list's change since `before`, in the audit trail.
    void auditEdits(const QList<ReaderRow> &before) const;

    AppContext &m_context;
    ReaderStore m_store;
    QList<ReaderRow> m_rows;
    bool m_shown = false;

    QTableWidget *grdReader = nullptr;
    QPushButton *btnSelect = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnExit = nullptr;
    QStatusBar *sbMain = nullptr;
    QLabel *m_statusPanel = nullptr;
};

} // namespace plova
