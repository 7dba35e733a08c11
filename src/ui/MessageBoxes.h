#pragma once

#include "platform/FileReplace.h"

#include <QString>

class QWidget;

namespace plova {

// The program's message boxes: application-modal, caption "Message". After
// the box closes the application's active window comes back to the front.
void showMessage(QWidget *parent, const QString &text);
// Yes and No buttons; true for Yes.
bool askYesNo(QWidget *parent, const QString &text);
// The same for a question whose Yes cannot be undone (deleting stored data,
// ending a run): No is the default button, so a stray Enter keeps everything.
bool askNoByDefault(QWidget *parent, const QString &text);

// The status bar's word after an export: where the file went.
QString savedText(const QString &path);

// Reports a file that could not be saved in the program's message box.
WriteFailureReport writeFailureBox(QWidget *parent);

// Brings the window that owns parent back to the front after a modal box or
// a modal window.
void bringToFront(QWidget *parent);

} // namespace plova
