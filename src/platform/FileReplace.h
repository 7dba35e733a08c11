#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace plova {

// Replaces a file's contents in one step: the bytes go to a new file beside
// it, which is written, synced and only then renamed over the old one, each
// step checked. On any failure the old file is left byte for byte as it was,
// the new one is removed, and reason (when given) says what went wrong.
// A new file takes the old one's permissions. A symbolic link is written
// through: the file it ends at is replaced, in that file's own folder.
bool replaceFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

// A file's whole contents; nothing when it cannot be opened or read to its end.
std::optional<QByteArray> readWholeFile(const QString &path);

// Called with a file that could not be written and the reason.
using WriteFailureReport = std::function<void(const QString &path, const QString &reason)>;

// What the operator is told about such a file.
QString writeFailureText(const QString &path, const QString &reason);

} // namespace plova
