#pragma once

#include "monitor/Quantity.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollBar;
class QWidget;

namespace plova {

// The four limits of the monitor settings.
enum class Limit { TemperatureLow = 0, TemperatureHigh, HumidityLow, HumidityHigh };

inline Limit limitOf(Quantity quantity, LimitSide side) { return Limit(int(quantity) * 2 + int(side)); }
inline Quantity quantityOf(Limit limit) { return Quantity(int(limit) / 2); }
inline LimitSide sideOf(Limit limit) { return LimitSide(int(limit) % 2); }

// The main window's limits, each a value panel, a scroll bar that sets it
// and a confirm button over the bar while its alarm is up. A low limit
// stays below its high one; the values go to the monitor settings.
class LimitBars : public QObject
{
    Q_OBJECT
public:
    explicit LimitBars(MonitorSettings &settings, QObject *parent = nullptr);

    // Adds the quantity's two limits, each after its label naming what is
    // limited, to a row of its chart page.
    void addTo(Quantity quantity, const QString &what, QHBoxLayout *row);

    // The bars at the settings' values, their handlers run once all have moved.
    void showSettings();
    void setEnabled(bool enabled);
    // The temperature bars reach below zero, or not; a bar whose value
    // falls outside moves inside.
    void allowSubZero(bool subZero);
    // A low bar at or above its high bar pushes the high bar 10 up.
    void spread();

    // Raises the limit's alarm unless it is acknowledged: the flag is set and
    // the confirm button covers the limit's bar. False when the limit was
    // acknowledged.
    bool raiseAlarm(Limit limit);
    bool isAlarmed(Limit limit) const;
    bool isAcknowledged(Limit limit) const;
    // Every alarm flag drops (the acknowledged flags stay).
    void clearAlarms();
    // Both flags of every limit drop and the confirm buttons hide.
    void resetAlarms();
    // The alarmed limits' digits blink against background.
    void blink(const QColor &background);

    // Asked before a confirm acknowledges: the comment, or nothing when the
    // operator cancels and the alarm stays up.
    using Question = std::function<std::optional<QString>(Quantity quantity, LimitSide side)>;
    void setAcknowledgementQuestion(Question question) { m_question = std::move(question); }

signals:
    // A limit moved; the settings hold the quantity's new limits.
    void moved(Quantity quantity);
    void acknowledged(Quantity quantity, LimitSide side, const QString &comment);

private:
    struct Controls
    {
        QLabel *panel = nullptr;
        QScrollBar *bar = nullptr;
        QPushButton *confirm = nullptr;
        QColor normalColour;
        bool alarm = false;
        bool acknowledged = false;
    };

    Controls &controls(Limit limit) { return m_limits[static_cast<int>(limit)]; }
    const Controls &controls(Limit limit) const { return m_limits[static_cast<int>(limit)]; }
    int &setting(Limit limit);
    void barMoved(Limit limit);
    void acknowledge(Limit limit);

    MonitorSettings &m_settings;
    std::array<Controls, 4> m_limits;
    Question m_question;
};

} // namespace plova
