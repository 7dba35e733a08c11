/*
 * Builders the settings dialogs share for line-edit fields, the OK/Cancel box and the error label.
 * Each widget is parented to the owner or dialog passed in, which deletes it.
 */
#include "ui/SettingsForm.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace plova {

QLineEdit *addFormField(QWidget *owner, QFormLayout *form, const char *objectName, const QString &label,
                        const QString &value)
{
    auto *edit = new QLineEdit(value, owner);
    edit->setObjectName(QString::fromLatin1(objectName));
    form->addRow(label, edit);
    return edit;
}

QDialogButtonBox *okCancelButtons(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    // Only Cancel is wired here. accepted is left for the dialog, so it can check its values
    // before accepting.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QLabel *problemLabel(QDialog *dialog)
{
    auto *label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("lblProblem"));
    // Dark red text. The label starts hidden, and the dialog shows it when it refuses a value.
    label->setStyleSheet(QStringLiteral("color: #b00000"));
    label->setWordWrap(true);
    label->hide();
    return label;
}

} // namespace plova
