/*
 * Steps in before QDateEdit for one printable key: a selection that holds a separator is cut back
 * to its first section so the key types over it, and a separator that matches the character just
 * before the cursor is swallowed. Any other key goes straight to QDateEdit.
 */
#include "ui/DateBox.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace plova {

void DateBox::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    if (typed.size() == 1 && typed.at(0).isPrint()) {
        QLineEdit *line = lineEdit();
        // With a selection the key lands at its start, otherwise at the cursor.
        const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        const QString selected = line->selectedText();
        if (std::any_of(selected.cbegin(), selected.cend(), [](QChar c) { return !c.isDigit(); })) {
            // Type over the first selected section.
            line->setCursorPosition(at);
            setSelectedSection(currentSection());
        } else if (!typed.at(0).isDigit() && at > 0 && line->text().at(at - 1) == typed.at(0)) {
            // The box has moved past this separator already.
            event->accept();
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
}

} // namespace plova
