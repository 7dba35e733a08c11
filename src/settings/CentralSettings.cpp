/*
 * Loads, checks, saves and prints the "Central" section of the settings file. Loading repairs
 * unusable values by falling back to defaults or the host name, while centralSettingsProblem
 * reports them instead. Both saving and the text form go through one store() that writes all six
 * keys.
 */
#include "settings/CentralSettings.h"

#include "settings/IniFile.h"
#include "settings/SettingsSection.h"

#include <QSysInfo>

namespace plova {

namespace {

const QString kSection = QStringLiteral("Central");
const QString kStation = QStringLiteral("Station");
const QString kHost = QStringLiteral("Host");
const QString kPort = QStringLiteral("Port");
const QString kDatabase = QStringLiteral("Database");
const QString kUser = QStringLiteral("User");
const QString kSslMode = QStringLiteral("SslMode");

constexpr int kLongestName = 63; // PostgreSQL's longest identifier, and enough for a station

} // namespace

const QStringList &centralSslModes()
{
    // Built once on first call; QStringList::contains is case-sensitive, so "Require" is not a
    // listed mode.
    static const QStringList modes{QStringLiteral("disable"),   QStringLiteral("allow"),
                                   QStringLiteral("prefer"),    QStringLiteral("require"),
                                   QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes;
}

QString centralSettingsProblem(const CentralSettings &s)
{
    // With an empty host forwarding is off, and no other value is checked at all.
    if (!s.isOn())
        return QString();
    // A station of only blanks is rejected; its length is counted in UTF-16 units by
    // QString::size.
    if (s.station.trimmed().isEmpty() || s.station.size() > kLongestName)
        return QStringLiteral("The station name must have 1 to %1 characters.").arg(kLongestName);
    if (s.port < 1 || s.port > 65535)
        return QStringLiteral("The port must be between 1 and 65535.");
    if (s.database.trimmed().isEmpty())
        return QStringLiteral("The database must be named.");
    if (!centralSslModes().contains(s.sslMode))
        return QStringLiteral("The TLS mode must be one of %1.").arg(centralSslModes().join(QStringLiteral(", ")));
    return QString();
}

CentralSettings loadCentralSettings(const IniFile &file)
{
    const SettingsSection section(file, kSection);
    const CentralSettings defaults;
    CentralSettings s;
    s.station = section.text(kStation);
    // A missing or over-long station is replaced by the machine's host name cut to the same limit,
    // e.g. a 70-character station becomes the host name.
    if (s.station.isEmpty() || s.station.size() > kLongestName)
        s.station = QSysInfo::machineHostName().left(kLongestName);
    s.host = section.text(kHost);
    // Port is bounded to 1 to 65535, with 5432 as the fallback.
    s.port = section.whole(kPort, defaults.port, 1, 65535);
    s.database = section.text(kDatabase, defaults.database);
    s.user = section.text(kUser);
    s.sslMode = section.text(kSslMode, defaults.sslMode);
    // An unknown mode, including a different spelling such as "Require", falls back to "prefer".
    if (!centralSslModes().contains(s.sslMode))
        s.sslMode = defaults.sslMode;
    return s;
}

namespace {

void store(IniDocument &doc, const CentralSettings &s)
{
    doc.setValue(kSection, kStation, s.station);
    doc.setValue(kSection, kHost, s.host);
    doc.setValue(kSection, kPort, QString::number(s.port));
    doc.setValue(kSection, kDatabase, s.database);
    doc.setValue(kSection, kUser, s.user);
    doc.setValue(kSection, kSslMode, s.sslMode);
}

} // namespace

bool saveCentralSettings(const IniFile &file, const CentralSettings &s)
{
    return file.update([&](IniDocument &doc) {
        store(doc, s);
        return true;
    });
}

QString centralSettingsText(const CentralSettings &settings)
{
    // A fresh document holds only this section, so the text is "Station=...; Host=...; Port=...;
    // Database=...; User=...; SslMode=...".
    IniDocument doc;
    store(doc, settings);
    return doc.entriesText(kSection);
}

} // namespace plova
