#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace plova {

// How one window's big-digit panels look; the digits are always bold.
struct ValuePanelLook
{
    int minimumWidth = 0;
    int pixelSize = 20;
    // A sunken, base-coloured field; otherwise the panel shows its parent.
    bool filled = false;
};

// A sunken panel showing "0" in big digits of the given colour.
QLabel *makeValuePanel(const QString &name, const QColor &digits, const ValuePanelLook &look,
                       QWidget *parent = nullptr);

void setDigitColour(QLabel *panel, const QColor &colour);

} // namespace plova
