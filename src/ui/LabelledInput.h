#pragma once

class QLabel;
class QScrollBar;
class QWidget;

namespace plova {

// Makes label the input's buddy and its accessible name, so a screen reader
// announces the input by its label (a scroll bar or an editable combo box
// would otherwise go unnamed or be named by its value).
void nameByLabel(QLabel *label, QWidget *input);

// A scroll bar used to set a value: it takes focus, Left and Down lower the
// value by one step and Right and Up raise it (a plain scroll bar's keys run
// the other way), Page keys move a page.
void setFromKeyboard(QScrollBar *bar);

} // namespace plova
