// What the window system is given as each window's title: Qt can append the
// application's display name to every caption it passes on, which
// windowTitle() never shows, so this reads _NET_WM_NAME from a real X server.
#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Why this machine cannot run the test; empty when it can.
QString missingTool()
{
    if (qEnvironmentVariableIsEmpty("PLOVA_PROGRAM"))
        return QStringLiteral("PLOVA_PROGRAM is not set");
    for (const char *tool : {"Xvfb", "xwininfo", "xprop"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
    }
    return {};
}

QString run(const QString &program, const QStringList &arguments, const QString &display)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// _NET_WM_NAME of every top-level window that has one.
QStringList windowTitles(const QString &display)
{
    QStringList titles;
    const QString tree =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")}, display);
    static const QRegularExpression windowId(QStringLiteral("^\\s+(0x[0-9a-f]+)"), QRegularExpression::MultilineOption);
    static const QRegularExpression title(QStringLiteral("_NET_WM_NAME\\(UTF8_STRING\\) = \"(.*)\"\\s*$"));
    for (auto match = windowId.globalMatch(tree); match.hasNext();) {
        const QString id = match.next().captured(1);
        const QString property =
            run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_NAME")}, display);
        if (const auto found = title.match(property); found.hasMatch())
            titles << found.captured(1);
    }
    return titles;
}

class XServer
{
public:
    // An Xvfb on a display number it picks itself; empty when it did not start.
    QString start()
    {
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24")});
        if (!m_server.waitForStarted(10000))
            return {};
        QString number;
        // A display number that never came shows as an empty one.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                number += QString::fromLatin1(m_server.readAllStandardOutput());
                return number.contains(QLatin1Char('\n')) || m_server.state() == QProcess::NotRunning;
            },
            20000));
        number = number.trimmed();
        return number.isEmpty() ? QString() : QLatin1Char(':') + number;
    }
    ~XServer()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

private:
    QProcess m_server;
};

TEST(WindowTitles, TheWindowSystemGetsTheCaptionsExactly)
{
    if (const QString missing = missingTool(); !missing.isEmpty())
        GTEST_SKIP() << qPrintable(missing);
    XServer server;
    const QString display = server.start();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";

    // A fresh documents folder: no reader yet, so the reader list opens by
    // itself over the main window.
    const QString home = plova::test::freshFolder(QStringLiteral("home"));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("PLOVA_PROGRAM"), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    QStringList titles;
    // The titles are checked below, with what they were when the wait ended.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            titles = windowTitles(display);
            return titles.contains(QStringLiteral("Reader List")) || program.state() == QProcess::NotRunning;
        },
        30000));
    program.kill();
    program.waitForFinished(5000);

    EXPECT_TRUE(titles.contains(QStringLiteral("Plova Temperature [2008-05-22]")))
        << qPrintable(titles.join(QStringLiteral(" | ")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Reader List"))) << qPrintable(titles.join(QStringLiteral(" | ")));
    for (const QString &title : titles)
        EXPECT_FALSE(title.contains(QStringLiteral(" \u2014 "))) << qPrintable(title);
}

} // namespace
