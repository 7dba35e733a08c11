// The window's monitoring loop against plova-monitor on the same simulated
// reader and tags, in one run, on whatever display Qt is given: run it under
// a real X server (Xvfb with a window manager), where drawing costs what it
// costs an operator, not offscreen.
//
//   PLOVA_READER_SIM=... PLOVA_MONITOR=... DISPLAY=:11 bench_window_rate [tags] [crossing] [seconds]
//
// 1000 tags by default, of which the first 200 cross the high limit 20 s
// after the start (their chart windows come forward); each side reads for
// 60 s after a 30 s warm-up. Prints the readings a second each side logged,
// their ratio (goal: the window at least 0.9 of the service), the tag chart
// windows shown, and the process's memory with them.
#include "datalog/SqliteDb.h"
#include "link/QtPump.h"
#include "registry/TagRegistry.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "support/MonitorProcess.h"
#include "support/ReaderSimProcess.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowMonitor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

using namespace plova;

QString tagUid(int index) { return QStringLiteral("E00403%1").arg(index, 10, 16, QLatin1Char('0')).toUpper(); }

qint64 loggedRows(const QString &dataLog)
{
    if (!QFile::exists(dataLog))
        return 0;
    const SqliteDb log(dataLog, SqliteDb::Mode::ReadOnly);
    SqliteStatement count(log, "SELECT COUNT(*) FROM RFIDIOData");
    return count.step() == SQLITE_ROW ? count.integer(0) : 0;
}

// The kilobytes of the process's status line `key`.
qint64 statusKilobytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Resident kilobytes of the mappings whose name contains one of `names` (X
// shared memory segments are "/SYSV..." or "/memfd:xorg").
qint64 mappedKilobytes(const QList<QByteArray> &names)
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    qint64 sum = 0;
    bool inside = false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (line.startsWith("Rss:")) {
            if (inside)
                sum += line.mid(4).trimmed().split(' ').first().toLongLong();
        } else if (line.split(' ').first().contains('-')) {
            inside =
                std::any_of(names.begin(), names.end(), [&](const QByteArray &name) { return line.contains(name); });
        }
    }
    return sum;
}

// Readings a second logged over `seconds`, after `warmUp` seconds.
double rateOver(const QString &dataLog, QtPump &pump, int warmUp, int seconds)
{
    pump.sleep(warmUp * 1000);
    const qint64 before = loggedRows(dataLog);
    const qint64 start = pump.now();
    pump.sleep(seconds * 1000);
    return double(loggedRows(dataLog) - before) * 1000 / double(pump.now() - start);
}

struct Station
{
    QTemporaryDir home;
    AppContext context;

    Station(quint16 port, int tags)
    {
        context.paths = AppPaths::under(home.path() + QStringLiteral("/Documents"));
        QDir().mkpath(context.paths.dataFolder);
        QList<TagEntry> entries;
        for (int i = 0; i < tags; ++i)
            entries.append(TagEntry{QStringLiteral("Tag%1").arg(i, 4, 10, QLatin1Char('0')), tagUid(i)});
        const IniFile settings(context.paths.settingsFile);
        TagRegistry(settings).save(entries, entries.first(), 0, "NAME001");
        const QString entry = QStringLiteral("Sim,1,127.0.0.1,%1,0,0,0").arg(port);
        settings.writeString("MX530", "NAME001", entry);
        settings.writeString("MAIN", "READER", "NAME001," + entry);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int tags = args.size() > 1 ? args[1].toInt() : 1000;
    const int crossing = args.size() > 2 ? args[2].toInt() : 200;
    const int seconds = args.size() > 3 ? args[3].toInt() : 60;
    constexpr int kWarmUp = 30;
    if (!test::ReaderSimProcess::available() || !test::MonitorProcess::available()) {
        std::fprintf(stderr, "set PLOVA_READER_SIM and PLOVA_MONITOR\n");
        return 2;
    }
    QStringList simArguments{"--tcp", "127.0.0.1:0", "--extra", "0"};
    for (int i = 0; i < tags; ++i)
        simArguments << "--tag"
                     << (i < crossing ? QStringLiteral("uid=%1 kind=1 t=step:25:35:20").arg(tagUid(i))
                                      : QStringLiteral("uid=%1 kind=2 t=25 h=50").arg(tagUid(i)));
    test::ReaderSimProcess sim;
    if (!sim.start(simArguments, 60000)) {
        std::fprintf(stderr, "the simulator does not start\n");
        return 1;
    }
    QtPump pump;

    // The window, every tag selected, reading on its own thread.
    Station windowStation(sim.tcpPort(), tags);
    MainWindow window(windowStation.context);
    auto installed = std::make_unique<MainWindowMonitor>(window);
    MainWindowMonitor *monitor = installed.get();
    window.setMonitor(std::move(installed));
    window.show();
    pump.sleep(500);
    for (int row = 0; row < window.tags().rowCount(); ++row)
        window.tags().setSelected(row, true);
    const qint64 rssBefore = statusKilobytes("VmRSS:");
    window.btnReadClick();
    const double windowRate = rateOver(windowStation.context.paths.dataLogFile, pump, kWarmUp, seconds);
    int shown = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        shown += top != &window && top->isVisible() && top->objectName() == QStringLiteral("frmChart");
    const qint64 rss = statusKilobytes("VmRSS:");
    const qint64 shm = mappedKilobytes({"SYSV", "memfd:xorg"});
    const qint64 heap = mappedKilobytes({"[heap]"});
    window.btnReadClick();
    while (monitor->isRunning())
        pump.sleep(50);

    // The service on the same reader and tags.
    Station serviceStation(sim.tcpPort(), tags);
    test::MonitorProcess service;
    if (!service.start(serviceStation.home.path(), {"--reader", "NAME001"})) {
        std::fprintf(stderr, "plova-monitor does not start\n");
        return 1;
    }
    const double serviceRate = rateOver(serviceStation.context.paths.dataLogFile, pump, kWarmUp, seconds);
    service.process().terminate();
    service.waitForExit(15000);

    std::printf("tags %d, crossing the high limit %d, %d s measured after %d s\n", tags, crossing, seconds, kWarmUp);
    std::printf("window: %.1f readings/s, plova-monitor: %.1f readings/s, window/service %.2f\n", windowRate,
                serviceRate, windowRate / serviceRate);
    std::printf("tag chart windows shown: %d; window process: RSS %.1f MiB (%.1f MiB before reading), of which "
                "heap %.1f MiB and X shared memory %.1f MiB; (RSS - before) per shown window %.2f MiB\n",
                shown, double(rss) / 1024, double(rssBefore) / 1024, double(heap) / 1024, double(shm) / 1024,
                shown ? double(rss - rssBefore) / 1024 / shown : 0.0);
    return 0;
}
