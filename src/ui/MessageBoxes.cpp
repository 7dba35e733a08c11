#include "MessageBoxes.h"

#include <QMessageBox>
#include <QWidget>

namespace plova {

namespace {

QMessageBox::StandardButton RunBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                   QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, QStringLiteral("Message"), text, buttons, parent);
    box.setWindowModality(Qt::ApplicationModal);
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    BringToFront(parent);
    return answer;
}

} // namespace

void ShowMessage(QWidget *parent, const QString &text)
{
    RunBox(parent, QMessageBox::Information, text, QMessageBox::Ok);
}

bool AskYesNo(QWidget *parent, const QString &text)
{
    return RunBox(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void BringToFront(QWidget *parent)
{
    if (!parent)
        return;
    QWidget *top = parent->window();
    top->raise();
    top->activateWindow();
}

} // namespace plova
