// plova-reader-sim: a stand-alone active-tag reader for the tests, the
// benchmarks and the demo. See --help.
#include "SimConfig.h"
#include "Simulator.h"
#include "signals/SignalWatcher.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

namespace {

void print(std::FILE *stream, const QString &text)
{
    // Each piece is flushed at once, so a process reading the pipe sees "ready" and the "tcp:" and
    // "pty:" lines as soon as they are printed.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A peer that vanishes mid-write must not end the reader.
    std::signal(SIGPIPE, SIG_IGN);

    // The first argument is the program path and is not an option.
    const plova::sim::ParsedArguments parsed = plova::sim::parseArguments(app.arguments().mid(1));
    if (parsed.help) {
        print(stdout, plova::sim::helpText());
        return 0;
    }
    if (parsed.version) {
        print(stdout, QStringLiteral("plova-reader-sim %1\n").arg(QLatin1String(PLOVA_VERSION)));
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        print(stderr, QStringLiteral("plova-reader-sim: %1\nTry --help.\n").arg(parsed.error));
        // Exit codes: 2 for refused arguments, 1 for a failure at run time, 0 for help, version
        // and a clean finish.
        return 2;
    }

    // The watcher is checked before anything is served, so a failure to watch the signals exits
    // before any port or pty opens.
    plova::SignalWatcher watcher;
    if (!watcher.ok()) {
        print(stderr, QStringLiteral("plova-reader-sim: cannot watch SIGINT and SIGTERM\n"));
        return 1;
    }
    plova::sim::Simulator simulator(parsed.config,
                                    [](const QString &line) { print(stdout, line + QLatin1Char('\n')); });
    QString error;
    if (!simulator.start(&error)) {
        print(stderr, QStringLiteral("plova-reader-sim: %1\n").arg(error));
        return 1;
    }
    int status = 0;
    // status is captured by reference, so a failed count write during finish becomes the exit code
    // that main returns after exec.
    QObject::connect(&watcher, &plova::SignalWatcher::caught, &app, [&] {
        QString finishError;
        if (!simulator.finish(&finishError)) {
            print(stderr, QStringLiteral("plova-reader-sim: %1\n").arg(finishError));
            status = 1;
        }
        app.quit();
    });
    app.exec();
    return status;
}
