/*
 * Test file helpers: reading a whole file, writing exact bytes with failures reported through
 * GoogleTest, and writing an owner-executable shell script.
 */
#include "support/TestFiles.h"

#include <QFile>
#include <gtest/gtest.h>

namespace plova::test {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT_ only returns from this void helper, so writeScript and the calling test go on after
    // a failure here.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size()) << qPrintable(path);
}

QString writeScript(const QString &folder, const QString &name, const QByteArray &body)
{
    const QString path = folder + QLatin1Char('/') + name;
    writeBytes(path, "#!/bin/sh\n" + body);
    EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        << qPrintable(path);
    return path;
}

} // namespace plova::test
