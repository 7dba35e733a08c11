#pragma once

#include <QString>

class QDialog;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace plova {

// What the settings dialogs build alike.

// A line edit named objectName holding value, owned by owner and shown in
// form under label.
QLineEdit *addFormField(QWidget *owner, QFormLayout *form, const char *objectName, const QString &label,
                        const QString &value);

// OK and Cancel, named btnOK and btnCancel; Cancel rejects the dialog, OK is
// the dialog's to connect.
QDialogButtonBox *okCancelButtons(QDialog *dialog);

// The hidden red label, named lblProblem, that says what is wrong with a
// value the dialog refuses.
QLabel *problemLabel(QDialog *dialog);

} // namespace plova
