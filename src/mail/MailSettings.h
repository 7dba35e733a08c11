#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

namespace plova {

class IniFile;

// How alarm e-mail goes out, kept in section "Mail" of the settings file. No
// password is kept: libcurl reads the login for the server's host from
// ~/.netrc. A key that is missing or out of range means its default.
struct MailSettings
{
    enum class Tls { None, StartTls, Tls };

    static constexpr int kMaxMinutes = 7 * 24 * 60;

    QString server; // smtp://host:port or smtps://host:port; empty: no mail
    Tls tls = Tls::StartTls;
    QString from;
    QString to;                   // addresses separated by ';'
    int escalateAfterMinutes = 0; // 0: no escalation
    QString escalateTo;           // addresses separated by ';'
    int repeatMinutes = 0;        // 0: no reminders
    QTime allClearAt;             // invalid: no daily all-clear
    QString caFile;               // empty: the system's certificate authorities

    bool isOn() const { return !server.isEmpty(); }
    bool operator==(const MailSettings &) const = default;
};

// "none", "starttls", "tls".
QString mailTlsText(MailSettings::Tls tls);
const QStringList &mailTlsTexts();

// The addresses of a ';'-separated list, trimmed, empty ones left out.
QStringList mailAddresses(const QString &list);

// Empty when mail can go out with these settings (or is off), else a message
// naming the first value that cannot be used.
QString mailSettingsProblem(const MailSettings &settings);

MailSettings loadMailSettings(const IniFile &file);
bool saveMailSettings(const IniFile &file, const MailSettings &settings);

} // namespace plova
