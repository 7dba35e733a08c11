/*
 * Binds one settings path to whole-file operations. Each call loads the file afresh into an
 * IniDocument. Edits run a change on that document through update(), which writes the result with
 * replaceFile and passes a failed write's reason to the optional report.
 */
#include "settings/IniFile.h"

#include <QFile>
#include <QFileInfo>

namespace plova {

IniFile::IniFile(QString path, WriteFailureReport reportFailure)
    : m_path(std::move(path)),
      m_reportFailure(std::move(reportFailure))
{
}

bool IniFile::exists() const { return QFileInfo(m_path).isFile(); }

bool IniFile::createIfMissing() const
{
    if (exists())
        return true;
    QFile file(m_path);
    // NewOnly makes the open fail, instead of truncating, if a file appears after the check.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

bool IniFile::load(IniDocument &doc) const
{
    // A missing file counts as an empty document that loaded successfully, so the first write
    // creates the file.
    if (!QFileInfo::exists(m_path)) {
        doc = IniDocument();
        return true;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    doc = IniDocument::parse(file.readAll());
    // A read error after opening still gives false, even though doc was already replaced.
    return file.error() == QFileDevice::NoError;
}

IniDocument IniFile::read() const
{
    IniDocument doc;
    // Any load failure yields an empty document, so readString returns its fallback.
    if (!load(doc))
        return IniDocument();
    return doc;
}

bool IniFile::update(const std::function<bool(IniDocument &)> &change) const
{
    // A file that exists but cannot be read must not be replaced by what
    // little this call would write.
    IniDocument doc;
    if (!load(doc) || !change(doc))
        return false;
    // Nothing is written when the change altered nothing, and the call still succeeds.
    if (!doc.isModified())
        return true;
    QString reason;
    if (replaceFile(m_path, doc.serialize(), &reason))
        return true;
    // Only a failed write is reported; a failed read or a false change is not.
    if (m_reportFailure)
        m_reportFailure(m_path, reason);
    return false;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &fallback) const
{
    return read().value(section, key, fallback);
}

QStringList IniFile::keys(const QString &section) const { return read().keys(section); }

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    // False without touching the file when setValue refuses the names or the value.
    return update([&](IniDocument &doc) { return doc.setValue(section, key, value); });
}

bool IniFile::deleteKey(const QString &section, const QString &key) const
{
    return update([&](IniDocument &doc) {
        doc.removeKey(section, key);
        return true;
    });
}

bool IniFile::eraseSection(const QString &section) const
{
    return update([&](IniDocument &doc) {
        doc.removeSection(section);
        return true;
    });
}

// Nothing is trimmed: "115200, n" splits into "115200" and " n".
QStringList splitFields(const QString &value) { return value.split(u','); }

} // namespace plova
