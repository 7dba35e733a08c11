#pragma once

#include "settings/IniDocument.h"

#include <QString>

namespace plova {

class IniFile;

// One section of the settings file, read from the file once, for the loaders
// that read its keys one by one. Values come trimmed; a key that is missing,
// empty, unreadable or out of its range gives the fallback. Numbers are
// read with a point whatever the locale.
class SettingsSection
{
public:
    SettingsSection(const IniFile &file, QString section);

    QString text(const QString &key, const QString &fallback = QString()) const;
    double number(const QString &key, double fallback, double low, double high) const;
    int whole(const QString &key, int fallback, int low, int high) const;
    // "1" is on and "0" off.
    bool flag(const QString &key, bool fallback) const;

private:
    IniDocument m_document;
    QString m_section;
};

} // namespace plova
