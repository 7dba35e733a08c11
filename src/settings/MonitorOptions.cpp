/*
 * Keeps two monitoring options in the settings file: the sub-zero flag in section Options, which
 * is read and written, and the report gap in section Report, which is only read. Each call goes to
 * the file itself, and nothing is kept between calls.
 */
#include "settings/MonitorOptions.h"

#include "settings/IniFile.h"
#include "settings/MonitorSettings.h"
#include "settings/SettingsSection.h"

namespace plova {

namespace {

constexpr auto kSection = "Options";
constexpr auto kSubZeroKey = "SubZero";
constexpr auto kReportSection = "Report";
constexpr auto kGapMinutesKey = "GapMinutes";

} // namespace

bool readSubZero(const IniFile &settings)
{
    return SettingsSection(settings, QLatin1String(kSection)).flag(QLatin1String(kSubZeroKey), false);
}

bool writeSubZero(const IniFile &settings, bool on)
{
    // Writes "1" or "0", the only two texts that flag() reads back as on and off.
    return settings.writeString(QLatin1String(kSection), QLatin1String(kSubZeroKey),
                                on ? QStringLiteral("1") : QStringLiteral("0"));
}

int readGapMinutes(const IniFile &settings)
{
    // A stored "0" or "2000" lies outside 1 to 1440, so it gives the default of 5.
    return SettingsSection(settings, QLatin1String(kReportSection))
        .whole(QLatin1String(kGapMinutesKey), MonitorSettings::kDefaultGapMinutes, 1, 1440);
}

} // namespace plova
