/*
 * Reads the Web and Central sections of an ini file into WebSettings, starting from the struct's
 * defaults. It then judges whether the server may listen as set. Numbers come through
 * SettingsSection::whole with the bounds given here. A text that does not parse as an address, or
 * an unknown SSL mode, leaves the default in place instead.
 */
#include "web/WebSettings.h"

#include "settings/IniFile.h"
#include "settings/SettingsSection.h"

namespace plova {

namespace {

const QString kDefaultChartScript = QStringLiteral("/usr/share/javascript/chart.js/chart.min.js");

} // namespace

WebSettings loadWebSettings(const IniFile &file)
{
    WebSettings settings;
    const SettingsSection web(file, QStringLiteral("Web"));
    // QHostAddress is null when the text is no address, and then LocalHost from the struct stays.
    const QHostAddress address(web.text(QStringLiteral("Listen"), QStringLiteral("127.0.0.1")));
    if (!address.isNull())
        settings.address = address;
    // 0: any free port, which the server prints when it listens.
    settings.port = web.whole(QStringLiteral("Port"), settings.port, 0, 65535);
    settings.certificateFile = web.text(QStringLiteral("Certificate"));
    settings.keyFile = web.text(QStringLiteral("Key"));
    // Session idle runs from 1 minute to a day (1440). Silence runs from 1 minute to a week
    // (10080).
    settings.sessionMinutes = web.whole(QStringLiteral("SessionMinutes"), settings.sessionMinutes, 1, 24 * 60);
    settings.silenceMinutes = web.whole(QStringLiteral("SilenceMinutes"), settings.silenceMinutes, 1, 7 * 24 * 60);
    settings.chartScript = web.text(QStringLiteral("ChartScript"), kDefaultChartScript);

    const SettingsSection central(file, QStringLiteral("Central"));
    settings.central.host = central.text(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    settings.central.port = central.whole(QStringLiteral("Port"), CentralSettings::kDefaultPort, 1, 65535);
    settings.central.database = central.text(QStringLiteral("Database"), settings.central.database);
    const QString sslMode = central.text(QStringLiteral("SslMode"), settings.central.sslMode);
    // An SslMode outside centralSslModes() is ignored, keeping the default mode.
    if (centralSslModes().contains(sslMode))
        settings.central.sslMode = sslMode;
    return settings;
}

QString webListenProblem(const WebSettings &settings)
{
    // This check comes first. usesTls() is true when either file is set, so with only one set the
    // loopback check below would let the server listen.
    if (settings.certificateFile.isEmpty() != settings.keyFile.isEmpty())
        return QStringLiteral("Certificate and Key must be set together.");
    if (!settings.usesTls() && !settings.address.isLoopback())
        return QStringLiteral("Without a certificate plova-web listens on a loopback address only, not on %1: "
                              "set Certificate and Key for HTTPS, or Listen=127.0.0.1 behind a reverse proxy.")
            .arg(settings.address.toString());
    return QString();
}

} // namespace plova
