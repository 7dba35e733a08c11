#pragma once

#include <QColor>
#include <QWidget>

namespace plova {

// The round busy lamp that sits at the left of a status bar while a reading
// loop runs. Its colour alternates between red and yellow on every blink.
class BusyLamp : public QWidget
{
    Q_OBJECT
public:
    explicit BusyLamp(QWidget *statusBar);

    // Shows or hides the lamp and sizes it to the status bar.
    void showIn(bool on);
    // The next colour: red at the very first blink, then yellow, red, ...
    void blink();
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour = Qt::red;
    bool m_nextRed = true;
};

} // namespace plova
