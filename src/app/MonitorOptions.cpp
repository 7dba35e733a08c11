/*
 * Reads and writes the SubZero flag in the settings file's Options section, where it is stored as
 * "1" or "0".
 */
#include "MonitorOptions.h"

#include "IniFile.h"

namespace plova {

namespace {

constexpr auto kSection = "Options";
constexpr auto kSubZeroKey = "SubZero";

} // namespace

bool readSubZero(const IniFile &settings)
{
    // Only "1", after trimming, counts as on. A missing key, "0" or any other text reads as off.
    return settings.readString(QLatin1String(kSection), QLatin1String(kSubZeroKey)).trimmed() == QLatin1String("1");
}

bool writeSubZero(const IniFile &settings, bool on)
{
    return settings.writeString(QLatin1String(kSection), QLatin1String(kSubZeroKey),
                                on ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace plova
