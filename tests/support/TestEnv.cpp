#include "TestEnv.h"

#include <QDir>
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
    const QString path = testHome() + QStringLiteral("/") + hint + QStringLiteral("-")
                         + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(path);
    return path;
}

QString readerSimPath() { return qEnvironmentVariable("PLOVA_READER_SIM"); }

} // namespace plova::test
