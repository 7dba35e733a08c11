// plova-temperature: watches temperature and humidity RFID tags through one
// tag reader and logs every reading.
#include "mail/MailOutbox.h"
#include "mail/MailSettings.h"
#include "platform/AudioTone.h"
#include "program/Startup.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "settings/MonitorOptions.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowMonitor.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QSysInfo>

#include <cstdio>

namespace {

void setIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("plova-temperature"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PLOVA_VERSION));
}

void setUpParser(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Watches active RFID tags measuring temperature and humidity through a tag\n"
                       "reader and logs every reading. Its files live in the documents folder\n"
                       "under ORVEN/Temperature."));
    parser.addHelpOption();
    parser.addVersionOption();
}

// Exits on --help, --version, an unknown option or any argument.
void handleCommandLine(const QCoreApplication &app)
{
    QCommandLineParser parser;
    setUpParser(parser);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "plova-temperature: unexpected argument '%s'; see --help\n",
                     qPrintable(parser.positionalArguments().first()));
        std::exit(1);
    }
}

bool asksForHelpOrVersion(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v" || arg == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Help and version answer without a display, before the windowing system
    // is opened.
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication console(argc, argv);
        setIdentity();
        handleCommandLine(console);
    }

    QApplication app(argc, argv);
    setIdentity();
    handleCommandLine(app);
    // No application display name: Qt would append it to every caption it
    // hands the window system ("... — Plova Temperature").
    QApplication::setDesktopFileName(QStringLiteral("plova-temperature"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("plova-temperature")));

    plova::AppContext context;
    context.paths = plova::runStartup();
    context.alarm = plova::loadAlarmSettings(plova::IniFile(context.paths.settingsFile));
    context.monitor.subZero = plova::readSubZero(plova::IniFile(context.paths.settingsFile));
    context.monitor.gapMinutes = plova::readGapMinutes(plova::IniFile(context.paths.settingsFile));
    context.central = plova::loadCentralSettings(plova::IniFile(context.paths.settingsFile));
    plova::AudioTone tone;
    context.tone = &tone;

    // Before the window, so it outlives the loop that relays to it.
    plova::MailOutbox mail(context.paths.dataLogFile,
                           plova::loadMailSettings(plova::IniFile(context.paths.settingsFile)),
                           QSysInfo::machineHostName());
    mail.start();

    plova::MainWindow mainWindow(context);
    auto monitor = std::make_unique<plova::MainWindowMonitor>(mainWindow);
    monitor->loop().relayAlarms(&mail);
    mainWindow.setMonitor(std::move(monitor));
    mainWindow.setMailOutbox(&mail);
    mainWindow.show();
    return app.exec();
}
