// A tag's alarm judge on its own: what each reading does to the alarm marks
// and what the journal hears, step by step. The chart window's and the
// journal's own tests pin the messages, blinking and deadbands; these pin
// the verdicts the service's event lines and the window build on.
#include "monitor/TagAlarmJudge.h"
#include "support/TankReadings.h"

#include <gtest/gtest.h>

namespace plova {
namespace {

QString sideText(LimitSide side) { return side == LimitSide::Low ? QStringLiteral("low") : QStringLiteral("high"); }

class RecordingListener : public TagAlarmListener
{
public:
    double deadband(Quantity) const override { return 0.5; }
    void limitEvent(const TagLimitEvent &event) override
    {
        heard << QStringLiteral("%1 %2 %3")
                     .arg(alarmKindText(event.kind), sideText(event.side),
                          event.value ? QString::number(*event.value) : QStringLiteral("-"));
    }
    QStringList heard;
};

// "high set renewed" for a crossed limit: whether this reading set its
// alarm, renewed its message and whether it shows steadily.
QString crossedText(LimitSide side, const LimitVerdict &verdict)
{
    QString text = sideText(side);
    if (verdict.alarmSet)
        text += QStringLiteral(" set");
    if (verdict.renewed)
        text += QStringLiteral(" renewed");
    if (verdict.confirmed)
        text += QStringLiteral(" steady");
    return text;
}

TEST(TagAlarmJudgeTest, StepsGiveTheirVerdictsAndJournalEvents)
{
    // Temperatures against 20..30; a step is a value, "confirm low|high",
    // "run" (a new run) or "25 unlined" (a value of a tag without a line).
    // With limits of its own (stored form), a tag is judged by them, sub-zero
    // temperatures on, its readings secondsApart.
    const struct
    {
        const char *what;
        QStringList steps;
        QStringList expected;
        const char *ownLimits = nullptr;
        int secondsApart = 1;
    } cases[] = {
        {"the mark follows the extremes, the journal the value",
         {"25", "31", "32", "25"},
         {"25:", "31: high set renewed; raised high 31", "32: high", "25: high; cleared high 25"}},
        {"both limits of a quantity in one reading, low first",
         {"35", "15"},
         {"35: high set renewed; raised high 35", "15: low set renewed, high; raised low 15, cleared high 15"}},
        {"a confirmed alarm is set again but steadily, renewed by every reading beyond",
         {"15", "confirm low", "14", "13", "confirm high"},
         {"15: low set renewed; raised low 15", "confirm low: acknowledged low 15", "14: low set renewed steady",
          "13: low renewed steady", "confirm high: refused"}},
        {"a new run starts the journal inside and unheard; the marks stay with the window",
         {"35", "run", "confirm high", "36"},
         {"35: high set renewed; raised high 35", "run:", "confirm high: acknowledged high -",
          "36: high set renewed steady; raised high 36"}},
        {"values that do not count, or have no line, are not judged",
         {"-5", "35 unlined"},
         {"-5: not judged", "35 unlined: not judged"}},
        {"a refrigerator's own limits replace the bars",
         {"5", "9", "5", "1.5"},
         {"5:", "9: high set renewed; raised high 9", "5: high; cleared high 5",
          "1.5: low set renewed, high; raised low 1.5"},
         "2,8,,,0"},
        {"a freezer with a high limit only: nothing below, one alarm when it warms",
         {"-25", "-12", "-8", "-9", "-25"},
         {"-25:", "-12:", "-8: high set renewed; raised high -8", "-9: high", "-25: high; cleared high -25"},
         ",-10,,,0"},
        {"an alarm delay of 2 min lets a 1-min excursion pass and raises a longer one",
         {"9", "9", "5", "9", "9", "9", "5"},
         {"9:", "9:", "5:", "9:", "9:", "9: high set renewed; raised high 9", "5: cleared high 5"},
         "2,8,,,2",
         60},
    };
    for (const auto &c : cases) {
        RecordingListener listener;
        TagAlarmJudge judge("Tank1", "E00401000000AB01");
        MonitorSettings settings;
        test::TankReadings tank;
        if (c.ownLimits) {
            const std::optional<TagLimits> own = TagLimits::parse(QString::fromLatin1(c.ownLimits));
            ASSERT_TRUE(own) << c.ownLimits;
            judge.setOwnLimits(own);
            settings.subZero = tank.subZero = true;
        }
        judge.startLoop(&listener);
        QStringList got;
        int second = 0;
        for (const QString &step : c.steps) {
            listener.heard.clear();
            QStringList verdicts;
            if (step == QLatin1String("run")) {
                judge.startLoop(&listener);
            } else if (step.startsWith(QLatin1String("confirm "))) {
                const LimitSide side = step.endsWith(QLatin1String("low")) ? LimitSide::Low : LimitSide::High;
                if (!judge.confirm(Quantity::Temperature, side))
                    verdicts << QStringLiteral("refused");
            } else {
                TagChartReading reading = tank.at(step.section(u' ', 0, 0).toDouble(), 0, second);
                second += c.secondsApart;
                if (step.endsWith(QLatin1String("unlined")))
                    reading.temperatureExtremes.reset();
                const ReadingVerdict verdict = judge.judge(reading, settings);
                EXPECT_FALSE(verdict[std::size_t(Quantity::Humidity)]) << "a humidity of 0 is no reading";
                if (const auto &temperature = verdict[std::size_t(Quantity::Temperature)]) {
                    for (LimitSide side : kLimitSides)
                        if (temperature->of(side).crossed)
                            verdicts << crossedText(side, temperature->of(side));
                } else {
                    verdicts << QStringLiteral("not judged");
                }
            }
            QString line = step + QLatin1Char(':');
            if (!verdicts.isEmpty())
                line += QLatin1Char(' ') + verdicts.join(QStringLiteral(", "));
            if (!listener.heard.isEmpty())
                line += (verdicts.isEmpty() ? QStringLiteral(" ") : QStringLiteral("; ")) + listener.heard.join(", ");
            got << line;
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(TagAlarmJudgeTest, WithoutAListenerTheMarksAreJudgedAlone)
{
    // The window's alarms work with the journal switched off.
    TagAlarmJudge judge("Tank1", "E00401000000AB01");
    judge.startLoop(nullptr);
    test::TankReadings tank;
    const ReadingVerdict verdict = judge.judge(tank.at(35, 65, 0), MonitorSettings());
    ASSERT_TRUE(verdict[std::size_t(Quantity::Humidity)]);
    EXPECT_TRUE(verdict[std::size_t(Quantity::Humidity)]->high.alarmSet);
    EXPECT_TRUE(judge.alarmed(Quantity::Temperature, LimitSide::High));
    EXPECT_TRUE(judge.confirm(Quantity::Humidity, LimitSide::High));
    EXPECT_TRUE(judge.confirmed(Quantity::Humidity, LimitSide::High));
    EXPECT_FALSE(judge.alarmed(Quantity::Humidity, LimitSide::High));
}

} // namespace
} // namespace plova
