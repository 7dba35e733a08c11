#include "ui/LegendList.h"

#include <QScrollBar>
#include <QStyle>

namespace plova {

LegendList::LegendList(QWidget *parent)
    : QListWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Lines do not move sideways when a long list needs its scroll bar.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

QString LegendList::sampleLine() { return QStringLiteral("Vaccine fridge B  Min:100.00%  Max:100.00%"); }

QSize LegendList::sizeHint() const
{
    const QStyle *s = style();
    // The margins the style keeps around an item's icon and text.
    const int margin = s->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int icon = s->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int line = icon + fontMetrics().horizontalAdvance(sampleLine()) + 4 * margin;
    const int width = line + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    return {width, QListWidget::sizeHint().height()};
}

QSize LegendList::minimumSizeHint() const { return {sizeHint().width(), QListWidget::minimumSizeHint().height()}; }

} // namespace plova
