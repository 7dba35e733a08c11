#pragma once

#include <QString>
#include <QStringList>

namespace plova {

// A settings file with Windows profile semantics: sections and keys compared
// without case, blanks around '=' and at the ends of a value ignored, values
// kept as written (commas and blanks unquoted). Every write goes to disk at
// once through a temporary file renamed over the old one. Nothing is cached:
// each call reads the file afresh.
class IniFile
{
public:
    explicit IniFile(QString path);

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

private:
    QString m_path;
};

// Splits a stored value at commas only; blanks belong to their field.
QStringList SplitFields(const QString &value);

} // namespace plova
