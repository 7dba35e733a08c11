/*
 * Reads the test program's environment (HOME, PLOVA_READER_SIM) and makes folders under the test
 * HOME. It also runs an external program to capture what it prints.
 */
#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <QtGlobal>

namespace plova::test {

QString testHome() { return qEnvironmentVariable("HOME"); }

QString documentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(docs);
    return docs;
}

QString freshFolder(const QString &hint)
{
    // A random UUID suffix keeps each call's folder apart: hint "docs" gives HOME/docs-<uuid>.
    const QString path = testHome() + QStringLiteral("/") + hint + QStringLiteral("-")
                         + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(path);
    return path;
}

QString readerSimPath() { return qEnvironmentVariable("PLOVA_READER_SIM"); }

QString programOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that fails to start, runs past 30 s, crashes or exits non-zero gives the same
    // marker text.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace plova::test
