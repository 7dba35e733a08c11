#pragma once

#include <QString>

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

} // namespace plova::test
