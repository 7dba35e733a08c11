/*
 * Reads keys from one section of a copy of the whole settings document, taken once in the
 * constructor; later changes to the file are not seen by this object. Every typed getter goes
 * through text(), so trimming and the rule that an empty value means the fallback apply to numbers
 * and flags alike.
 */
#include "settings/SettingsSection.h"

#include "settings/IniFile.h"

namespace plova {

SettingsSection::SettingsSection(const IniFile &file, QString section)
    : m_document(file.read()),
      m_section(std::move(section))
{
}

QString SettingsSection::text(const QString &key, const QString &fallback) const
{
    const QString value = m_document.value(m_section, key).trimmed();
    return value.isEmpty() ? fallback : value;
}

double SettingsSection::number(const QString &key, double fallback, double low, double high) const
{
    bool ok = false;
    const double value = text(key).toDouble(&ok);
    // The bounds are inclusive. With a range of 1 to 1440, "1440" is kept and "0" gives the
    // fallback.
    return ok && value >= low && value <= high ? value : fallback;
}

int SettingsSection::whole(const QString &key, int fallback, int low, int high) const
{
    bool ok = false;
    // toInt does not accept "5.0", so that text gives the fallback.
    const int value = text(key).toInt(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

bool SettingsSection::flag(const QString &key, bool fallback) const
{
    const QString value = text(key);
    // Only the exact texts "1" and "0" count; "true" or "yes" give the fallback.
    if (value == QLatin1String("1"))
        return true;
    if (value == QLatin1String("0"))
        return false;
    return fallback;
}

} // namespace plova
