#pragma once

#include <QDateEdit>

namespace plova {

// A date box that takes a date typed over a selection of several sections
// (Ctrl+A, then "2025/12/14"). QDateEdit refuses each key that would leave
// the whole text without its separators, so a typed year never took; and a
// separator typed after a section it had already left by itself skipped the
// next section.
class DateBox : public QDateEdit
{
public:
    using QDateEdit::QDateEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace plova
