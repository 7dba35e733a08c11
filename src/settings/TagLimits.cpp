/*
 * Turns the five limit fields, typed in a dialog or split from a stored line, into TagLimits.
 * readTagLimits checks each field against the MonitorSettings ranges, then checks the order of low
 * and high, then the delay, and reports the first problem it finds. parse runs the same check on a
 * stored line with the widest ranges. toStored writes the values back through limitText, so
 * parsing its output gives the same limits. limitsSummary and limitText format limits for people.
 */
#include "settings/TagLimits.h"

#include "settings/IniFile.h"
#include "settings/MonitorSettings.h"

#include <QRegularExpression>

#include <cmath>

namespace plova {

namespace {

// The fields in order: temperature low, temperature high, humidity low, humidity high, delay
// minutes.
constexpr int kStoredFields = 5;

// Three digits are enough for every range, and keep the parse exact.
std::optional<double> limitNumber(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^-?\\d{1,3}(\\.\\d)?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return text.toDouble();
}

// Holds references to a field's text and to the optional it fills in the caller's TagLimits, so
// readField writes the result in place.
struct LimitField
{
    const QString &text;
    std::optional<double> &value;
    const char *what;
    double low, high;
};

// Reads field into its value; false with *problem set when it is not a
// limit in its range.
bool readField(const LimitField &field, bool temperature, bool subZero, QString *problem)
{
    const QString text = field.text.trimmed();
    // An empty field is a limit not set. Its value stays empty and the field passes.
    if (text.isEmpty())
        return true;
    const std::optional<double> value = limitNumber(text);
    QString message;
    if (!value)
        message = QStringLiteral("%1 must be a number with at most one decimal, such as 2.5.")
                      .arg(QString::fromLatin1(field.what));
    else if (*value < field.low || *value > field.high) {
        message = QStringLiteral("%1 must be between %2 and %3.")
                      .arg(QString::fromLatin1(field.what), limitText(field.low), limitText(field.high));
        // The hint is added only for a temperature below its range while sub-zero is off. For
        // example, "-5" against 1 to 99 says both the range and that sub-zero must be on.
        if (temperature && !subZero && *value < field.low)
            message += QStringLiteral(" Lower limits need \"Sub-zero temperatures\" on.");
    }
    if (!message.isEmpty()) {
        if (problem)
            *problem = message;
        return false;
    }
    // The value is set only after every check has passed, so a rejected field leaves its limit
    // unset.
    field.value = value;
    return true;
}

bool below(const std::optional<double> &low, const std::optional<double> &high)
{
    // Passes when either side is unset. Equal values fail: low 30 with high 30 is rejected.
    return !low || !high || *low < *high;
}

} // namespace

std::optional<TagLimits> readTagLimits(const TagLimitTexts &texts, bool subZero, QString *problem)
{
    TagLimits limits;
    // With sub-zero on, the temperature low limit ranges from -60 to 99 and the high limit from
    // -59 to 100. With it off, the ranges are 1 to 99 and 2 to 100.
    const double temperatureLowMin = subZero ? MonitorSettings::kSubZeroLowMin : MonitorSettings::kLowMin;
    const double temperatureHighMin = subZero ? MonitorSettings::kSubZeroHighMin : MonitorSettings::kHighMin;
    const LimitField temperatures[] = {
        {texts.temperatureLow, limits.temperatureLow, "The temperature low limit", temperatureLowMin,
         MonitorSettings::kLowMax},
        {texts.temperatureHigh, limits.temperatureHigh, "The temperature high limit", temperatureHighMin,
         MonitorSettings::kHighMax},
    };
    const LimitField humidities[] = {
        {texts.humidityLow, limits.humidityLow, "The humidity low limit", MonitorSettings::kLowMin,
         MonitorSettings::kLowMax},
        {texts.humidityHigh, limits.humidityHigh, "The humidity high limit", MonitorSettings::kHighMin,
         MonitorSettings::kHighMax},
    };
    // Temperatures are read before humidities, so *problem names the first bad field in that
    // order.
    for (const LimitField &field : temperatures)
        if (!readField(field, true, subZero, problem))
            return std::nullopt;
    for (const LimitField &field : humidities)
        if (!readField(field, false, subZero, problem))
            return std::nullopt;

    QString message;
    // The order of low and high is checked only once every field is in range.
    if (!below(limits.temperatureLow, limits.temperatureHigh))
        message = QStringLiteral("The temperature low limit must be below the high limit.");
    else if (!below(limits.humidityLow, limits.humidityHigh))
        message = QStringLiteral("The humidity low limit must be below the high limit.");
    else {
        const QString delay = texts.delayMinutes.trimmed();
        bool whole = true;
        // An empty delay means 0. "5.5" or "x" clear `whole`, and the range is 0 to 1440 minutes.
        limits.delayMinutes = delay.isEmpty() ? 0 : delay.toInt(&whole);
        if (!whole || limits.delayMinutes < 0 || limits.delayMinutes > TagLimits::kMaxDelayMinutes)
            message = QStringLiteral("The alarm delay must be a whole number of minutes from 0 to %1.")
                          .arg(TagLimits::kMaxDelayMinutes);
    }
    if (!message.isEmpty()) {
        if (problem)
            *problem = message;
        return std::nullopt;
    }
    return limits;
}

std::optional<TagLimits> TagLimits::parse(const QString &stored)
{
    const QStringList fields = splitFields(stored);
    // "1,2,3,4" has four fields and gives no limits. A trailing empty delay still counts as a
    // fifth field.
    if (fields.size() != kStoredFields)
        return std::nullopt;
    const TagLimitTexts texts{fields.at(0), fields.at(1), fields.at(2), fields.at(3), fields.at(4)};
    // Sub-zero is always on here, so a stored freezer limit such as -25 reads back even while the
    // option is off.
    const std::optional<TagLimits> limits = readTagLimits(texts, true, nullptr);
    return limits && limits->hasAnyLimit() ? limits : std::nullopt;
}

QString TagLimits::toStored() const
{
    const auto field = [](const std::optional<double> &value) { return value ? limitText(*value) : QString(); };
    // Low -25, high -15, no humidity limits and a delay of 5 are stored as "-25,-15,,,5".
    return QStringList{field(temperatureLow), field(temperatureHigh), field(humidityLow), field(humidityHigh),
                       QString::number(delayMinutes)}
        .join(u',');
}

namespace {

QString rangeSummary(const std::optional<double> &low, const std::optional<double> &high, const QString &unit)
{
    if (low && high)
        return QStringLiteral("%1 to %2 %3").arg(limitText(*low), limitText(*high), unit);
    if (low)
        return QStringLiteral("at least %1 %2").arg(limitText(*low), unit);
    if (high)
        return QStringLiteral("at most %1 %2").arg(limitText(*high), unit);
    return QStringLiteral("not watched");
}

} // namespace

QString limitsSummary(const TagLimits &limits)
{
    QString text = QStringLiteral("temperature ")
                   + rangeSummary(limits.temperatureLow, limits.temperatureHigh, QStringLiteral("°C"))
                   + QStringLiteral(", humidity ")
                   + rangeSummary(limits.humidityLow, limits.humidityHigh, QStringLiteral("%RH"));
    // A delay of 0 is left out of the summary.
    if (limits.delayMinutes > 0)
        text += QStringLiteral(", alarm delay %1 min").arg(limits.delayMinutes);
    return text;
}

QString limitText(double value)
{
    // Tenths are what a limit holds; rounding first keeps -0.04 from showing as "-0".
    const double tenths = std::round(value * 10);
    const double rounded = tenths == 0 ? 0 : tenths / 10;
    // For -18.5, tenths is -185; fmod gives -5, so one decimal is shown: "-18.5". For 2, tenths is
    // 20, so no decimal is shown: "2".
    return QString::number(rounded, 'f', std::fmod(tenths, 10) == 0 ? 0 : 1);
}

} // namespace plova
