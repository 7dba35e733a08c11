#pragma once

#include <QListWidget>

namespace plova {

// A chart's legend as a scrolling list beside it, as wide as a line naming a
// tag of sixteen characters with its lowest and highest readings needs in
// the list's font, so it grows with the font; longer names are cut and
// shown whole in their tool tips.
class LegendList : public QListWidget
{
public:
    explicit LegendList(QWidget *parent = nullptr);

    // The widest line the list shows whole.
    static QString sampleLine();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace plova
