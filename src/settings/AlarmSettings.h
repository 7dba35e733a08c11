#pragma once

#include <QString>

namespace plova {

class IniFile;

// How alarms beyond the blinking panels behave, kept in section "Alarm" of
// the settings file. A key that is missing or out of range means its default.
struct AlarmSettings
{
    static constexpr double kDeadbandMin = 0, kTemperatureDeadbandMax = 10, kHumidityDeadbandMax = 20;
    static constexpr int kSilenceMinSeconds = 10, kSilenceMaxSeconds = 86400;
    static constexpr int kLinkLossMinSeconds = 1, kLinkLossMaxSeconds = 3600;

    double temperatureDeadband = 0.5; // degrees
    double humidityDeadband = 1;      // %RH
    int silenceSeconds = 120;         // a selected tag unheard this long has no reading
    int linkLossSeconds = 10;         // exchanges failing this long lose the link
    QString command;                  // program and arguments ("quoted" with blanks); empty: none
    bool frontOnEveryBlink = true;    // false: an alarmed window comes forward once
    bool askForComment = false;       // an acknowledgement asks why, and the journal keeps the answer

    bool operator==(const AlarmSettings &) const = default;
};

// Each value against its range; empty when all are in range, else the
// message that names the first one out of range.
QString alarmSettingsProblem(const AlarmSettings &settings);

AlarmSettings loadAlarmSettings(const IniFile &file);
bool saveAlarmSettings(const IniFile &file, const AlarmSettings &settings);
// The settings as the section stores them: "key=value" joined by "; ".
QString alarmSettingsText(const AlarmSettings &settings);

} // namespace plova
