/*
 * Turns the alarm enums into the texts stored in the table and back, and writes times in ISO 8601
 * with an explicit offset from UTC. Each text array is indexed by its enum's value, so its order
 * must follow the enum's declaration order.
 */
#include "datalog/AlarmEvent.h"

#include <cstdlib>

namespace plova {

namespace {

// Same order as AlarmKind; ReadingAgain is stored as "reading".
const char *const kKindTexts[] = {"raised",    "acknowledged",  "cleared",        "no reading",      "reading",
                                  "link lost", "link restored", "command failed", "limits in force", "limits changed",
                                  "mail sent", "mail failed",   "mail given up"};
const char *const kQuantityTexts[] = {"none", "temperature", "humidity"};
const char *const kBoundTexts[] = {"none", "low", "high"};

// Linear search with an exact, case-sensitive match; text that matches no entry gives nullopt.
template<typename Enum, std::size_t N>
std::optional<Enum> fromText(const char *const (&texts)[N], const QString &text)
{
    for (std::size_t i = 0; i < N; ++i)
        if (text == QLatin1String(texts[i]))
            return Enum(i);
    return std::nullopt;
}

} // namespace

// The enum's value is the array index, without a range check.
QString alarmKindText(AlarmKind kind) { return QString::fromLatin1(kKindTexts[int(kind)]); }
QString alarmQuantityText(AlarmQuantity quantity) { return QString::fromLatin1(kQuantityTexts[int(quantity)]); }
QString alarmBoundText(AlarmBound bound) { return QString::fromLatin1(kBoundTexts[int(bound)]); }

std::optional<AlarmKind> alarmKindFromText(const QString &text) { return fromText<AlarmKind>(kKindTexts, text); }
std::optional<AlarmQuantity> alarmQuantityFromText(const QString &text)
{
    return fromText<AlarmQuantity>(kQuantityTexts, text);
}
std::optional<AlarmBound> alarmBoundFromText(const QString &text) { return fromText<AlarmBound>(kBoundTexts, text); }

QString isoTimeWithOffset(const QDateTime &time)
{
    // Qt writes "Z" for UTC and nothing for local time; the offset is always
    // written here, "+00:00" included.
    const int offset = time.offsetFromUtc();
    // An offset of 3600 s gives 60 minutes and "+01:00"; -16200 s gives 270 minutes and "-04:30".
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2")
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace plova
