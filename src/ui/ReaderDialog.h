#pragma once

#include "registry/ReaderStore.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace plova {

// Serial ports as the system lists them (device paths such as /dev/ttyUSB0);
// /dev/ttyS0 to /dev/ttyS49 when it lists none.
QStringList serialPortChoices();
// The same from a given list of system locations: trimmed, blanks dropped,
// the fixed fallback when nothing is left.
QStringList portChoicesFrom(const QStringList &systemLocations);

// The reader setup dialog: adds a reader, or edits the one stored under a key.
class ReaderDialog : public QDialog
{
    Q_OBJECT
public:
    enum Mode { AddMode = 1, EditMode = 2 };

    // key: the entry to edit, empty for Add. nextNumber: the number a new
    // entry takes (the list's numbering rule).
    ReaderDialog(const ReaderStore &store, const QString &key, int nextNumber, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    const QString &key() const { return m_key; }

public slots:
    void formShow();
    void formActivate();
    void rbtnComClick();
    void rbtnNetClick();
    void btnOkClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void colourInputs(bool serial);

    ReaderStore m_store;
    QString m_key;
    int m_nextNumber;
    Mode m_mode = AddMode;
    bool m_shown = false;

    QLineEdit *edtName = nullptr;
    QGroupBox *grpMode = nullptr;
    QRadioButton *rbtnCom = nullptr;
    QComboBox *cbxCommNo = nullptr;
    QComboBox *cbxBaudRate = nullptr;
    QRadioButton *rbtnNet = nullptr;
    QLineEdit *edtIP = nullptr;
    QLineEdit *edtPort = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace plova
