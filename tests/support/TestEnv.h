#pragma once

#include <QString>
#include <QStringList>

namespace plova::test {

// The temporary HOME that TestMain set up for this test program.
QString testHome();

// The documents folder Qt resolves under that HOME (created if missing).
QString documentsFolder();

// A fresh, empty folder below the test HOME, unique per call.
QString freshFolder(const QString &hint = QStringLiteral("dir"));

// Path of the plova-reader-sim executable, from the PLOVA_READER_SIM variable
// that CTest sets; empty when unknown.
QString readerSimPath();

// What `program` printed on its standard output; "<program failed>" when it
// did not run or ended with a non-zero status.
QString programOutput(const QString &program, const QStringList &arguments);

} // namespace plova::test
