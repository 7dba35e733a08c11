/*
 * Builds the big-digit value panels and recolours them later; both functions keep the digit colour
 * in the label's WindowText palette role, so setDigitColour leaves the fill that makeValuePanel
 * chose.
 */
#include "ui/ValuePanel.h"

#include <QLabel>

namespace plova {

QLabel *makeValuePanel(const QString &name, const QColor &digits, const ValuePanelLook &look, QWidget *parent)
{
    auto *panel = new QLabel(QStringLiteral("0"), parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    // Zero or less leaves the label's default minimum width.
    if (look.minimumWidth > 0)
        panel->setMinimumWidth(look.minimumWidth);
    QFont big = panel->font();
    big.setPixelSize(look.pixelSize);
    big.setBold(true);
    panel->setFont(big);
    QPalette palette = panel->palette();
    if (look.filled) {
        panel->setAutoFillBackground(true);
        // An auto-filled label paints its Window role, so copying Base there gives the field
        // colour instead of the parent's.
        palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    }
    palette.setColor(QPalette::WindowText, digits);
    panel->setPalette(palette);
    return panel;
}

void setDigitColour(QLabel *panel, const QColor &colour)
{
    QPalette palette = panel->palette();
    palette.setColor(QPalette::WindowText, colour);
    panel->setPalette(palette);
}

} // namespace plova
