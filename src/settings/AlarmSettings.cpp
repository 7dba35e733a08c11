/*
 * Loads, checks, saves and prints the "Alarm" section of the settings file. Loading reads each
 * number through SettingsSection with the same bounds that alarmSettingsProblem checks, passing a
 * default-built struct's values as fallbacks. One shared store() writes every field, both for
 * saving to the file and for the text form built in a fresh document, so both list the same keys
 * in the same order.
 */
#include "settings/AlarmSettings.h"

#include "settings/IniFile.h"
#include "settings/SettingsSection.h"

namespace plova {

namespace {

const QString kSection = QStringLiteral("Alarm");
const QString kTemperatureDeadband = QStringLiteral("TemperatureDeadband");
const QString kHumidityDeadband = QStringLiteral("HumidityDeadband");
const QString kSilenceSeconds = QStringLiteral("NoReadingSeconds");
const QString kLinkLossSeconds = QStringLiteral("LinkLossSeconds");
const QString kCommand = QStringLiteral("Command");
const QString kFrontOnEveryBlink = QStringLiteral("FrontOnEveryBlink");
const QString kAskForComment = QStringLiteral("AskForComment");

// Flags are stored as "1" or "0".
QString flagText(bool flag) { return flag ? QStringLiteral("1") : QStringLiteral("0"); }

bool inRange(double value, double low, double high) { return value >= low && value <= high; }

} // namespace

QString alarmSettingsProblem(const AlarmSettings &s)
{
    // The checks run in this order, and only the first value out of range is reported. For
    // example, silenceSeconds 5 gives "The no reading time must be between 10 and 86400.", because
    // QString::number prints 10.0 as "10".
    const struct
    {
        double value, low, high;
        const char *what;
    } checks[] = {
        {s.temperatureDeadband, AlarmSettings::kDeadbandMin, AlarmSettings::kTemperatureDeadbandMax,
         "The temperature deadband"},
        {s.humidityDeadband, AlarmSettings::kDeadbandMin, AlarmSettings::kHumidityDeadbandMax, "The humidity deadband"},
        {double(s.silenceSeconds), double(AlarmSettings::kSilenceMinSeconds), double(AlarmSettings::kSilenceMaxSeconds),
         "The no reading time"},
        {double(s.linkLossSeconds), double(AlarmSettings::kLinkLossMinSeconds),
         double(AlarmSettings::kLinkLossMaxSeconds), "The link loss time"},
    };
    // Both ends of each range are allowed.
    for (const auto &check : checks)
        if (!inRange(check.value, check.low, check.high))
            return QStringLiteral("%1 must be between %2 and %3.")
                .arg(QString::fromLatin1(check.what), QString::number(check.low), QString::number(check.high));
    return QString();
}

AlarmSettings loadAlarmSettings(const IniFile &file)
{
    const SettingsSection section(file, kSection);
    // A default-built struct supplies the fallback for each key.
    const AlarmSettings defaults;
    AlarmSettings s;
    s.temperatureDeadband = section.number(kTemperatureDeadband, defaults.temperatureDeadband,
                                           AlarmSettings::kDeadbandMin, AlarmSettings::kTemperatureDeadbandMax);
    s.humidityDeadband = section.number(kHumidityDeadband, defaults.humidityDeadband, AlarmSettings::kDeadbandMin,
                                        AlarmSettings::kHumidityDeadbandMax);
    s.silenceSeconds = section.whole(kSilenceSeconds, defaults.silenceSeconds, AlarmSettings::kSilenceMinSeconds,
                                     AlarmSettings::kSilenceMaxSeconds);
    s.linkLossSeconds = section.whole(kLinkLossSeconds, defaults.linkLossSeconds, AlarmSettings::kLinkLossMinSeconds,
                                      AlarmSettings::kLinkLossMaxSeconds);
    // Command has no bound and no fallback beyond the empty text.
    s.command = section.text(kCommand);
    s.frontOnEveryBlink = section.flag(kFrontOnEveryBlink, defaults.frontOnEveryBlink);
    s.askForComment = section.flag(kAskForComment, defaults.askForComment);
    return s;
}

namespace {

// All seven keys are written on every call; setValue replaces a key's existing line in place and
// adds a missing one to the section.
void store(IniDocument &doc, const AlarmSettings &s)
{
    doc.setValue(kSection, kTemperatureDeadband, QString::number(s.temperatureDeadband));
    doc.setValue(kSection, kHumidityDeadband, QString::number(s.humidityDeadband));
    doc.setValue(kSection, kSilenceSeconds, QString::number(s.silenceSeconds));
    doc.setValue(kSection, kLinkLossSeconds, QString::number(s.linkLossSeconds));
    doc.setValue(kSection, kCommand, s.command);
    doc.setValue(kSection, kFrontOnEveryBlink, flagText(s.frontOnEveryBlink));
    doc.setValue(kSection, kAskForComment, flagText(s.askForComment));
}

} // namespace

bool saveAlarmSettings(const IniFile &file, const AlarmSettings &s)
{
    // The change always reports true, so the result is false only when the file cannot be read or
    // written.
    return file.update([&](IniDocument &doc) {
        store(doc, s);
        return true;
    });
}

QString alarmSettingsText(const AlarmSettings &settings)
{
    // A fresh document holds only this section, so the text lists these keys in store's order;
    // with defaults it begins "TemperatureDeadband=0.5; HumidityDeadband=1; NoReadingSeconds=120;
    // LinkLossSeconds=10; Command=; ...".
    IniDocument doc;
    store(doc, settings);
    return doc.entriesText(kSection);
}

} // namespace plova
