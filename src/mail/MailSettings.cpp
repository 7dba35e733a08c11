/*
 * Reads, writes and checks the mail settings kept in the "Mail" section of the settings file.
 * loadMailSettings turns the section's text into a MailSettings, and a key that is unknown or does
 * not parse leaves that field at its default. saveMailSettings writes every field back in one
 * update. mailSettingsProblem decides whether the values can be used, and mailAddresses is the one
 * splitter of ';'-separated lists used by both the check and the sender.
 */
#include "mail/MailSettings.h"

#include "settings/IniFile.h"
#include "settings/SettingsSection.h"

#include <QRegularExpression>
#include <QUrl>

namespace plova {

namespace {

const QString kSection = QStringLiteral("Mail");
const QString kServer = QStringLiteral("Server");
const QString kTls = QStringLiteral("TLS");
const QString kFrom = QStringLiteral("From");
const QString kTo = QStringLiteral("To");
const QString kEscalateAfter = QStringLiteral("EscalateAfterMinutes");
const QString kEscalateTo = QStringLiteral("EscalateTo");
const QString kRepeat = QStringLiteral("RepeatMinutes");
const QString kAllClearAt = QStringLiteral("AllClearAt");
const QString kCaFile = QStringLiteral("CAFile");
const QString kTimeFormat = QStringLiteral("HH:mm");

bool isAddress(const QString &address)
{
    // Enough to catch a typo or a header smuggled in; the server judges the rest.
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s<>,;\"]+@[^@\\s<>,;\"]+$"));
    return pattern.match(address).hasMatch();
}

QString addressProblem(const QString &list, const QString &what, bool required)
{
    const QStringList addresses = mailAddresses(list);
    // An empty optional list is no problem, which lets Escalate to stay blank.
    if (addresses.isEmpty())
        return required ? what + QStringLiteral(" needs an address.") : QString();
    for (const QString &address : addresses)
        if (!isAddress(address))
            return QStringLiteral("%1: \"%2\" is not an e-mail address.").arg(what, address);
    return QString();
}

} // namespace

const QStringList &mailTlsTexts()
{
    // The order matches MailSettings::Tls (None, StartTls, Tls), because mailTlsText indexes by
    // the enum's value and loading casts the found index back to the enum.
    static const QStringList texts{QStringLiteral("none"), QStringLiteral("starttls"), QStringLiteral("tls")};
    return texts;
}

QString mailTlsText(MailSettings::Tls tls) { return mailTlsTexts().at(int(tls)); }

QStringList mailAddresses(const QString &list)
{
    QStringList addresses;
    // For example "a; ;b;" yields ["a", "b"]: blank parts between separators are dropped.
    for (const QString &part : list.split(QLatin1Char(';')))
        if (!part.trimmed().isEmpty())
            addresses << part.trimmed();
    return addresses;
}

QString mailSettingsProblem(const MailSettings &s)
{
    if (!s.isOn())
        return QString();
    const QUrl url(s.server, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // A port is required because QUrl reports -1 when none is given, a path made only of slashes
    // such as "/" is accepted, and any user info is refused.
    if (!url.isValid() || (scheme != QLatin1String("smtp") && scheme != QLatin1String("smtps")) || url.host().isEmpty()
        || url.port() <= 0 || !url.path(QUrl::FullyEncoded).remove(QLatin1Char('/')).isEmpty()
        || !url.userInfo().isEmpty())
        return QStringLiteral("The server must be smtp://host:port or smtps://host:port.");
    // smtps:// is TLS from the first byte; smtp:// is plain or upgraded.
    if ((scheme == QLatin1String("smtps")) != (s.tls == MailSettings::Tls::Tls))
        return QStringLiteral("TLS \"tls\" goes with an smtps:// server, \"none\" and \"starttls\" with smtp://.");
    // The lists are checked in this order, so a problem in From is reported before one in To.
    for (const QString &problem :
         {addressProblem(s.from, QStringLiteral("From"), true), addressProblem(s.to, QStringLiteral("To"), true),
          addressProblem(s.escalateTo, QStringLiteral("Escalate to"), false)})
        if (!problem.isEmpty())
            return problem;
    // Runs after the format checks, so an empty From gets "needs an address" rather than this
    // message.
    if (mailAddresses(s.from).size() != 1)
        return QStringLiteral("From takes one address.");
    if (s.escalateAfterMinutes > 0 && mailAddresses(s.escalateTo).isEmpty())
        return QStringLiteral("Escalation needs an address to escalate to.");
    return QString();
}

MailSettings loadMailSettings(const IniFile &file)
{
    const SettingsSection section(file, kSection);
    MailSettings s;
    s.server = section.text(kServer);
    // Matching ignores case, so "TLS" or "StartTLS" load; any other text leaves the default
    // StartTls.
    const qsizetype tls = mailTlsTexts().indexOf(section.text(kTls).toLower());
    if (tls >= 0)
        s.tls = MailSettings::Tls(tls);
    s.from = section.text(kFrom);
    s.to = section.text(kTo);
    s.escalateAfterMinutes = section.whole(kEscalateAfter, 0, 0, MailSettings::kMaxMinutes);
    s.escalateTo = section.text(kEscalateTo);
    s.repeatMinutes = section.whole(kRepeat, 0, 0, MailSettings::kMaxMinutes);
    // An empty or malformed value gives an invalid QTime, which means no daily all-clear.
    s.allClearAt = QTime::fromString(section.text(kAllClearAt), kTimeFormat);
    s.caFile = section.text(kCaFile);
    return s;
}

bool saveMailSettings(const IniFile &file, const MailSettings &s)
{
    // Every key is written, empty ones included, so a value cleared in the settings is also
    // cleared in the file; the callback always returns true, so the result is whatever update
    // reports.
    return file.update([&](IniDocument &doc) {
        doc.setValue(kSection, kServer, s.server);
        doc.setValue(kSection, kTls, mailTlsText(s.tls));
        doc.setValue(kSection, kFrom, s.from);
        doc.setValue(kSection, kTo, s.to);
        doc.setValue(kSection, kEscalateAfter, QString::number(s.escalateAfterMinutes));
        doc.setValue(kSection, kEscalateTo, s.escalateTo);
        doc.setValue(kSection, kRepeat, QString::number(s.repeatMinutes));
        // An invalid time is written as empty, which loading reads back as invalid, so the value
        // survives a save and a load.
        doc.setValue(kSection, kAllClearAt, s.allClearAt.isValid() ? s.allClearAt.toString(kTimeFormat) : QString());
        doc.setValue(kSection, kCaFile, s.caFile);
        return true;
    });
}

} // namespace plova
