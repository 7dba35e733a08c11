#pragma once

#include <QString>

class QWidget;

namespace plova {

// The program's message boxes: application-modal, caption "Message". After
// the box closes the application's active window comes back to the front.
void showMessage(QWidget *parent, const QString &text);
// Yes and No buttons; true for Yes.
bool askYesNo(QWidget *parent, const QString &text);

// Brings the window that owns parent back to the front after a modal box or
// a modal window.
void bringToFront(QWidget *parent);

} // namespace plova
