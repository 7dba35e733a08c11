/*
 * Builds and drives the four limit controls, low and high for temperature and humidity. Each has a
 * digit panel, a scroll bar and a hidden confirm button. A bar's value is written straight into
 * MonitorSettings, and barMoved keeps low strictly below high by moving the partner bar, whose own
 * signal then runs barMoved again. Per limit, alarm and acknowledged flags decide whether the
 * confirm button shows and whether blink flashes the digits. Every method other than addTo
 * dereferences the bars and buttons that addTo created.
 */
#include "ui/LimitBars.h"

#include "ui/ChartBinder.h"
#include "ui/LabelledInput.h"
#include "ui/ValuePanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

namespace plova {

namespace {

// One default look shared by all four digit panels.
constexpr ValuePanelLook kPanelLook{};

} // namespace

LimitBars::LimitBars(MonitorSettings &settings, QObject *parent)
    : QObject(parent),
      m_settings(settings)
{
}

void LimitBars::addTo(Quantity quantity, const QString &what, QHBoxLayout *rowLayout)
{
    QWidget *row = rowLayout->parentWidget();
    // The suffix gives names such as "sbMinT", "pnlMaxH" and "btnConfirmT1".
    const QString suffix = quantity == Quantity::Temperature ? QStringLiteral("T") : QStringLiteral("H");
    struct Side
    {
        LimitSide side;
        const char *label;
        const char *name;
        QColor colour;
        int minimum, maximum;
        const char *confirm;
    };
    const Side sides[2] = {
        {LimitSide::Low, " Min :", "Min", kLowLimitColour, MonitorSettings::kLowMin, MonitorSettings::kLowMax, "1"},
        {LimitSide::High, " Max :", "Max", kHighLimitColour, MonitorSettings::kHighMin, MonitorSettings::kHighMax, "2"},
    };
    for (const Side &side : sides) {
        const Limit limit = limitOf(quantity, side.side);
        auto *label = new QLabel(what + QString::fromLatin1(side.label), row);
        rowLayout->addWidget(label);
        Controls &limitControls = controls(limit);
        limitControls.normalColour = side.colour;
        limitControls.panel = makeValuePanel(QStringLiteral("pnl") + side.name + suffix, side.colour, kPanelLook, row);
        limitControls.panel->setFixedSize(46, 28);
        rowLayout->addWidget(limitControls.panel);
        // The bar and its confirm button share one cell, so the button
        // covers the bar at every size, on every page, shown or not.
        auto *cell = new QWidget(row);
        auto *cellLayout = new QGridLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QScrollBar(Qt::Horizontal, cell);
        bar->setObjectName(QStringLiteral("sb") + side.name + suffix);
        bar->setRange(side.minimum, side.maximum);
        // One step per arrow key, five per page.
        bar->setPageStep(5);
        bar->setSingleStep(1);
        setFromKeyboard(bar);
        nameByLabel(label, bar);
        bar->setMinimumWidth(60);
        limitControls.bar = bar;
        auto *confirm = new QPushButton(QStringLiteral("confirm"), cell);
        confirm->setObjectName(QStringLiteral("btnConfirm") + suffix + side.confirm);
        confirm->setAutoDefault(false);
        QSizePolicy keepRoom = confirm->sizePolicy();
        // Room stays reserved while the button is hidden, so showing it never resizes the row.
        keepRoom.setRetainSizeWhenHidden(true);
        confirm->setSizePolicy(keepRoom);
        confirm->hide();
        limitControls.confirm = confirm;
        cellLayout->addWidget(bar, 0, 0, Qt::AlignVCenter);
        cellLayout->addWidget(confirm, 0, 0);
        rowLayout->addWidget(cell, 1);
        // Every value change runs barMoved, including programmatic ones, unless signals are
        // blocked.
        connect(bar, &QScrollBar::valueChanged, this, [this, limit] { barMoved(limit); });
        connect(confirm, &QPushButton::clicked, this, [this, limit] { acknowledge(limit); });
    }
}

// Returns a reference so callers write the setting itself. HumidityHigh, and any value outside the
// cases, falls through to the last return.
int &LimitBars::setting(Limit limit)
{
    switch (limit) {
    case Limit::TemperatureLow:
        return m_settings.temperatureLow;
    case Limit::TemperatureHigh:
        return m_settings.temperatureHigh;
    case Limit::HumidityLow:
        return m_settings.humidityLow;
    case Limit::HumidityHigh:
        break;
    }
    return m_settings.humidityHigh;
}

void LimitBars::showSettings()
{
    // The bars move with their handlers blocked: a low bar moved first would
    // otherwise push its high bar before that gets its own value.
    const int values[] = {m_settings.temperatureLow, m_settings.temperatureHigh, m_settings.humidityLow,
                          m_settings.humidityHigh};
    // The values follow m_limits' order. The second loop updates each panel and pushes apart any
    // pair that arrived crossed.
    for (int i = 0; i < 4; ++i) {
        QSignalBlocker block(m_limits[i].bar);
        m_limits[i].bar->setValue(values[i]);
    }
    for (int i = 0; i < 4; ++i)
        barMoved(Limit(i));
}

void LimitBars::barMoved(Limit limit)
{
    const Quantity quantity = quantityOf(limit);
    const bool isLow = sideOf(limit) == LimitSide::Low;
    const int position = controls(limit).bar->value();
    controls(limit).panel->setText(QString::number(position));
    setting(limit) = position;

    // Moving the partner bar runs its own handler through the signal.
    const Limits limits = limitsOf(m_settings, quantity);
    QScrollBar *other = controls(limitOf(quantity, isLow ? LimitSide::High : LimitSide::Low)).bar;
    // For example, low moved to 30 while the high bar shows 28: high becomes 31, and its handler
    // finds 30 < 31 and stops. High moved to 20 with low at 25 sets low to 19.
    if (isLow && limits.low >= other->value())
        other->setValue(limits.low + 1);
    else if (!isLow && other->value() >= limits.high)
        other->setValue(limits.high - 1);
    // A partner that was moved has already emitted its own moved before this one.
    emit moved(quantity);
}

void LimitBars::setEnabled(bool enabled)
{
    for (const Controls &limit : m_limits)
        limit.bar->setEnabled(enabled);
}

// Only the lower bound of the temperature bars changes. QScrollBar clamps a value that falls
// outside the new range and emits valueChanged, which runs barMoved.
void LimitBars::allowSubZero(bool subZero)
{
    controls(Limit::TemperatureLow)
        .bar->setRange(subZero ? MonitorSettings::kSubZeroLowMin : MonitorSettings::kLowMin, MonitorSettings::kLowMax);
    controls(Limit::TemperatureHigh)
        .bar->setRange(subZero ? MonitorSettings::kSubZeroHighMin : MonitorSettings::kHighMin,
                       MonitorSettings::kHighMax);
}

void LimitBars::spread()
{
    for (const Quantity quantity : kQuantities) {
        const Limit lowLimit = limitOf(quantity, LimitSide::Low);
        const Limit highLimit = limitOf(quantity, LimitSide::High);
        QScrollBar *low = controls(lowLimit).bar;
        QScrollBar *high = controls(highLimit).bar;
        // Pairs already in order are left alone.
        if (low->value() < high->value())
            continue;
        {
            const QSignalBlocker block(high);
            // For example, low 40 and high 35 give high 50, clamped by the bar's range. Both
            // handlers then store and show the new values.
            high->setValue(low->value() + 10);
        }
        barMoved(highLimit);
        barMoved(lowLimit);
    }
}

void LimitBars::acknowledge(Limit limit)
{
    Controls &acknowledgedLimit = controls(limit);
    const bool wasAlarmed = acknowledgedLimit.alarm;
    // Without a question callback the comment is empty. A callback returning nullopt means the
    // user cancelled.
    std::optional<QString> comment = QString();
    if (m_question)
        comment = m_question(quantityOf(limit), sideOf(limit));
    // A run that ended while the question was open dropped the alarm.
    if (!comment || (wasAlarmed && !acknowledgedLimit.alarm))
        return;
    acknowledgedLimit.alarm = false;
    acknowledgedLimit.acknowledged = true;
    emit acknowledged(quantityOf(limit), sideOf(limit), *comment);
    acknowledgedLimit.confirm->hide();
    // Puts the bar back above the button in their shared cell.
    acknowledgedLimit.confirm->stackUnder(acknowledgedLimit.bar);
    setDigitColour(acknowledgedLimit.panel, acknowledgedLimit.normalColour);
}

bool LimitBars::raiseAlarm(Limit limit)
{
    Controls &alarmed = controls(limit);
    // Once acknowledged, a limit stays silent until resetAlarms; the return value says whether the
    // alarm was raised.
    if (alarmed.acknowledged)
        return false;
    alarmed.alarm = true;
    alarmed.confirm->show();
    // Lifts the button above the bar in the shared cell.
    alarmed.confirm->raise();
    return true;
}

bool LimitBars::isAlarmed(Limit limit) const { return controls(limit).alarm; }
bool LimitBars::isAcknowledged(Limit limit) const { return controls(limit).acknowledged; }

// The acknowledged flags survive, so raiseAlarm keeps refusing those limits.
void LimitBars::clearAlarms()
{
    for (Controls &limit : m_limits)
        limit.alarm = false;
}

void LimitBars::resetAlarms()
{
    for (Controls &limit : m_limits) {
        limit.alarm = false;
        limit.acknowledged = false;
        limit.confirm->hide();
    }
}

void LimitBars::blink(const QColor &background)
{
    // Each call flips an alarmed panel's digits: digits in their normal colour take the background
    // colour and so vanish, and hidden ones return. Acknowledged limits stay in their normal
    // colour.
    for (const Controls &limit : m_limits) {
        if (!limit.alarm)
            continue;
        const bool showingDigits = limit.panel->palette().color(QPalette::WindowText) == limit.normalColour;
        setDigitColour(limit.panel, limit.acknowledged || !showingDigits ? limit.normalColour : background);
    }
}

} // namespace plova
