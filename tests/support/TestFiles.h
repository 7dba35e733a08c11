#pragma once

#include <QByteArray>
#include <QString>

namespace plova::test {

// A file's whole contents; "<unreadable>" when it cannot be read, so a
// missing file never passes for an empty one.
QByteArray fileBytes(const QString &path);

// Makes the file hold exactly these bytes; a file that cannot be written
// fails the test.
void writeBytes(const QString &path, const QByteArray &bytes);

// A shell script folder/name running body, executable by its owner; its path.
QString writeScript(const QString &folder, const QString &name, const QByteArray &body);

} // namespace plova::test
