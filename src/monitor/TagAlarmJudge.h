#pragma once

#include "monitor/AppliedLimits.h"
#include "monitor/Extremes.h"
#include "monitor/Quantity.h"
#include "monitor/TagAlarmListener.h"
#include "monitor/TagChartView.h"
#include "settings/MonitorSettings.h"

#include <QString>
#include <array>
#include <optional>

namespace plova {

// What one reading did to one limit of a tag.
struct LimitVerdict
{
    // The tag's extreme lies beyond the limit: the limit's alarm mark is set.
    bool crossed = false;
    // ... and it was not set before this reading.
    bool alarmSet = false;
    // ... and the alarm is new or the operator confirmed the earlier one, so
    // the alarm's message names this reading.
    bool renewed = false;
    // The operator confirmed this limit's alarm: it shows steadily.
    bool confirmed = false;
};

// What one reading did to the two limits of a quantity it counts for.
struct QuantityVerdict
{
    Extremes extremes;
    AppliedLimits limits;
    LimitVerdict low;
    LimitVerdict high;

    const LimitVerdict &of(LimitSide side) const { return side == LimitSide::Low ? low : high; }
    double extreme(LimitSide side) const { return side == LimitSide::Low ? extremes.lowest : extremes.highest; }
};

// Per quantity; empty for a quantity the reading does not count for.
using ReadingVerdict = std::array<std::optional<QuantityVerdict>, 2>;

// One tag's four limit alarms, judged reading by reading, for its chart
// window, the service's event lines and the journal alike. A limit's alarm
// mark is set once the tag's lowest value of the run falls below a low limit
// or its highest rises above a high one, and stays set until the operator
// confirms it; a confirmed limit alarms again, but steadily. The journal
// hears an alarm raised when the value itself is beyond the limit, and
// cleared once a value is back inside by the listener's deadband.
//
// A tag with limits of its own is judged against them, and with an alarm
// delay a limit counts as crossed only once the values have stayed beyond
// it that long: a door opened for a minute raises nothing.
class TagAlarmJudge
{
public:
    TagAlarmJudge(QString name, QString uid);

    const QString &name() const { return m_name; }
    const QString &uid() const { return m_uid; }

    // The tag's own limits, or none for the main window's; takes effect from
    // the next reading.
    void setOwnLimits(const std::optional<TagLimits> &own);
    const std::optional<TagLimits> &ownLimits() const { return m_own; }
    AppliedLimits limits(const MonitorSettings &settings, Quantity quantity) const
    {
        return appliedLimits(settings, m_own, quantity);
    }

    // A new run: every limit starts inside for the journal, which listener
    // (may be null) keeps. The marks belong to the window, which lives for
    // one run.
    void startLoop(TagAlarmListener *listener);
    ReadingVerdict judge(const TagChartReading &reading, const MonitorSettings &settings);
    // Only an alarm that is set can be confirmed; true when this one was.
    // The comment goes to the journal with the acknowledgement.
    bool confirm(Quantity quantity, LimitSide side, const QString &comment = {});

    bool alarmed(Quantity quantity, LimitSide side) const { return limit(quantity, side).alarm; }
    bool confirmed(Quantity quantity, LimitSide side) const { return limit(quantity, side).confirmed; }
    // The latest value of the quantity, once heard, and the limit it was
    // judged against: what an acknowledgement is about.
    std::optional<double> latest(Quantity quantity) const;
    std::optional<double> lastLimit(Quantity quantity, LimitSide side) const
    {
        return m_lastLimits[std::size_t(quantity)].of(side);
    }

private:
    struct LimitState
    {
        bool alarm = false;
        bool confirmed = false;
        bool raised = false; // in the journal
        // Since when the values have stayed beyond the limit, for a delay.
        std::optional<qint64> beyondSince;
    };
    struct QuantityState
    {
        double latest = 0; // for the journal's acknowledgements, once heard
        bool heard = false;
        LimitState low;
        LimitState high;

        LimitState &of(LimitSide side) { return side == LimitSide::Low ? low : high; }
        const LimitState &of(LimitSide side) const { return side == LimitSide::Low ? low : high; }
    };

    QuantityState &state(Quantity quantity) { return m_quantities[std::size_t(quantity)]; }
    const LimitState &limit(Quantity quantity, LimitSide side) const
    {
        return m_quantities[std::size_t(quantity)].of(side);
    }
    QuantityVerdict judgeValue(Quantity quantity, double value, const Extremes &extremes, const AppliedLimits &limits,
                               const TagChartReading &reading);
    bool limitCrossed(LimitState &limit, LimitSide side, const std::optional<double> &at, double value, double extreme,
                      qint64 now);
    LimitVerdict markAlarm(LimitState &limit, bool crossed);
    void journal(Quantity quantity, LimitSide side, double value, const std::optional<double> &limit, bool crossed,
                 const QString &name);
    void tell(AlarmKind kind, const QString &name, Quantity quantity, LimitSide side, std::optional<double> value,
              std::optional<double> limit, const QString &comment = {});

    QString m_name;
    QString m_uid;
    TagAlarmListener *m_listener = nullptr;
    std::optional<TagLimits> m_own;
    // The limits of the latest reading, for acknowledgements.
    std::array<AppliedLimits, 2> m_lastLimits{};
    std::array<QuantityState, 2> m_quantities{};
};

} // namespace plova
