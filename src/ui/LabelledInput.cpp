/*
 * Two helpers: one tags an input with its label's name, the other lets the keyboard set a scroll
 * bar.
 */
#include "ui/LabelledInput.h"

#include <QLabel>
#include <QScrollBar>

namespace plova {

void nameByLabel(QLabel *label, QWidget *input)
{
    label->setBuddy(input);
    input->setAccessibleName(label->text());
}

void setFromKeyboard(QScrollBar *bar)
{
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setInvertedControls(false);
}

} // namespace plova
