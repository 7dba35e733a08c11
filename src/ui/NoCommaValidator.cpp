/*
 * Rejects any text containing a comma. On rejection it shows a tooltip with the reason just under
 * the bottom-left corner of the input widget.
 */
#include "ui/NoCommaValidator.h"

#include <QToolTip>
#include <QWidget>

namespace plova {

NoCommaValidator::NoCommaValidator(QWidget *input)
    : QValidator(input),
      m_input(input)
{
}

QValidator::State NoCommaValidator::validate(QString &text, int &) const
{
    if (!text.contains(QLatin1Char(',')))
        return Acceptable;
    // The tooltip is anchored below the widget: (0, height) is mapped to screen coordinates.
    QToolTip::showText(m_input->mapToGlobal(QPoint(0, m_input->height())), refusalText(), m_input);
    return Invalid;
}

QString NoCommaValidator::refusalText()
{
    return QStringLiteral("A comma cannot be typed here: the settings file separates its fields with commas.");
}

} // namespace plova
