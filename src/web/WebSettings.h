#pragma once

#include "settings/CentralSettings.h"

#include <QHostAddress>
#include <QString>

namespace plova {

class IniFile;

// plova-web's settings, in a file of its own: where it listens, its
// certificate, the central database it shows and how long a login lasts.
// The user and password are the visitor's, given at login.
struct WebSettings
{
    QHostAddress address = QHostAddress::LocalHost;
    int port = 8080;
    QString certificateFile; // PEM; with keyFile, the site is served over HTTPS
    QString keyFile;
    CentralSettings central; // user empty: the visitor's login
    int sessionMinutes = 30; // idle time before a login ends
    int silenceMinutes = 10; // a station not heard longer shows red
    QString chartScript;     // the Chart.js file the pages load

    bool usesTls() const { return !certificateFile.isEmpty() || !keyFile.isEmpty(); }
};

// Missing or unusable keys give their defaults.
WebSettings loadWebSettings(const IniFile &file);

// Empty when the server may listen as set, else why not: plain HTTP only on
// a loopback address, and a certificate needs its key.
QString webListenProblem(const WebSettings &settings);

} // namespace plova
