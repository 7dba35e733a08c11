// plova-web: every station's readings, alarms and audit trail from the
// central database, in the browser.
#include "platform/VisibleText.h"
#include "settings/IniFile.h"
#include "signals/SignalWatcher.h"
#include "web/WebServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

// One line per event, flushed at once: standard output is the journal. A
// control character in a user's name must neither end nor split a line.
void printLine(const QString &line)
{
    std::fputs(plova::visibleText(line).toLocal8Bit().append('\n').constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("plova-web"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PLOVA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Every station of the central database in the browser."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption settingsOption(QStringLiteral("settings"), QStringLiteral("The settings file."),
                                            QStringLiteral("file"), QStringLiteral("/etc/plova/plova-web.ini"));
    parser.addOption(settingsOption);
    parser.process(app);

    const QString settingsPath = parser.value(settingsOption);
    if (!QFileInfo(settingsPath).isReadable()) {
        std::fprintf(stderr, "plova-web: cannot read the settings file %s\n", qPrintable(settingsPath));
        return 2;
    }
    plova::WebServer server(plova::loadWebSettings(plova::IniFile(settingsPath)), printLine);
    QString problem;
    const quint16 port = server.start(&problem);
    if (port == 0) {
        std::fprintf(stderr, "plova-web: %s\n", qPrintable(problem));
        return 2;
    }
    printLine(QStringLiteral("listening on port %1").arg(port));
    plova::SignalWatcher stopSignals;
    QObject::connect(&stopSignals, &plova::SignalWatcher::caught, &app, &QCoreApplication::quit);
    return app.exec();
}
