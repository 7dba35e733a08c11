/*
 * Wraps QMessageBox in one helper, runBox, so each box it shows is application-modal, titled
 * "Message", and followed by raising the parent's top-level window. The public functions differ
 * only in icon, buttons and default button. writeFailureBox turns the same warning box into a
 * callback that can be handed to file writers.
 */
#include "ui/MessageBoxes.h"

#include <QDir>

#include <QMessageBox>
#include <QWidget>

namespace plova {

namespace {

QMessageBox::StandardButton runBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                   QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    QMessageBox box(icon, QStringLiteral("Message"), text, buttons, parent);
    box.setWindowModality(Qt::ApplicationModal);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // exec returns the clicked standard button as an int, cast back here. The parent's window is
    // raised only after the box has closed.
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    bringToFront(parent);
    return answer;
}

} // namespace

void showMessage(QWidget *parent, const QString &text)
{
    runBox(parent, QMessageBox::Information, text, QMessageBox::Ok);
}

bool askYesNo(QWidget *parent, const QString &text)
{
    // Any answer other than Yes, including a dismissed box, gives false.
    return runBox(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

WriteFailureReport writeFailureBox(QWidget *parent)
{
    // The lambda captures the parent pointer, so that widget must outlive the returned callback.
    return [parent](const QString &path, const QString &reason) {
        runBox(parent, QMessageBox::Warning, writeFailureText(path, reason), QMessageBox::Ok);
    };
}

bool askNoByDefault(QWidget *parent, const QString &text)
{
    return runBox(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void bringToFront(QWidget *parent)
{
    if (!parent)
        return;
    // window() gives the top-level widget, so passing a child raises the dialog or window that
    // holds it.
    QWidget *top = parent->window();
    top->raise();
    top->activateWindow();
}

QString savedText(const QString &path) { return QStringLiteral("Saved to ") + QDir::toNativeSeparators(path); }

} // namespace plova
