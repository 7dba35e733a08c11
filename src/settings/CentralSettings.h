#pragma once

#include <QString>

namespace plova {

class IniFile;

// Where this station forwards its readings, kept in section "Central" of the
// settings file. No password is kept: libpq finds it on its own (~/.pgpass, a
// service file, PGPASSWORD).
struct CentralSettings
{
    static constexpr int kDefaultPort = 5432;

    QString station; // this station's name in the central database
    QString host;    // empty: forwarding is off
    int port = kDefaultPort;
    QString database = QStringLiteral("plova");
    QString user;
    QString sslMode = QStringLiteral("prefer"); // libpq's sslmode

    bool isOn() const { return !host.isEmpty(); }
    bool operator==(const CentralSettings &) const = default;
};

// libpq's sslmode values, weakest first.
const QStringList &centralSslModes();

// Empty when the settings can be used, else a message naming the first
// value that cannot.
QString centralSettingsProblem(const CentralSettings &settings);

// Missing or unusable keys give their defaults; the station defaults to the
// host name.
CentralSettings loadCentralSettings(const IniFile &file);
bool saveCentralSettings(const IniFile &file, const CentralSettings &settings);
// The settings as the section stores them: "key=value" joined by "; ".
QString centralSettingsText(const CentralSettings &settings);

} // namespace plova
