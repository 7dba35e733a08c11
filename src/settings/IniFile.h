#pragma once

#include "platform/FileReplace.h"
#include "settings/IniDocument.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace plova {

// A settings file with Windows profile semantics: sections and keys compared
// without case, blanks around '=' and at the ends of a value ignored, values
// kept as written (commas and blanks unquoted). Every write goes to disk at
// once through a temporary file renamed over the old one. Nothing is cached:
// each call reads the file afresh. A write that fails leaves the file as it
// was and is handed, with its reason, to the failure report when there is one.
class IniFile
{
public:
    explicit IniFile(QString path, WriteFailureReport reportFailure = {});

    const QString &path() const { return m_path; }
    bool exists() const;
    // Creates an empty file when none exists; false when that fails.
    bool createIfMissing() const;

    // fallback when the section or key is missing or the file cannot be read.
    QString readString(const QString &section, const QString &key, const QString &fallback = QString()) const;
    // Keys of a section in file order; empty when missing.
    QStringList keys(const QString &section) const;
    bool writeString(const QString &section, const QString &key, const QString &value) const;
    bool deleteKey(const QString &section, const QString &key) const;
    bool eraseSection(const QString &section) const;

    // The whole file at once, for operations that read many keys: empty when
    // the file is missing or cannot be read.
    IniDocument read() const;
    // Reads the file, lets change() edit it and, when change() gives true and
    // altered something, writes the result in one piece. False when the file
    // cannot be read or written, or change() gives false; the file is then
    // unchanged.
    bool update(const std::function<bool(IniDocument &)> &change) const;

private:
    bool load(IniDocument &doc) const;

    QString m_path;
    WriteFailureReport m_reportFailure;
};

// Splits a stored value at commas only; blanks belong to their field.
QStringList splitFields(const QString &value);

} // namespace plova
