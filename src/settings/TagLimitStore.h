#pragma once

#include "settings/IniFile.h"
#include "settings/TagLimits.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace plova {

// The tags' own limits, section "TagLimit" of the settings file: one key per
// tag UID, the value TagLimits::toStored(). A value that cannot be read counts
// as no limits of the tag's own and stays as written until set() or clear()
// replaces it. UIDs are compared without case, as the reader's reports are.
class TagLimitStore
{
public:
    explicit TagLimitStore(IniFile settings);

    // Every tag's readable limits, by UID in upper case.
    QHash<QString, TagLimits> loadAll() const;
    std::optional<TagLimits> get(const QString &uid) const;
    // Keyed by the UID in upper case. False, and nothing written, for limits that set none or a UID that
    // cannot be a key, or when the file cannot be written.
    bool set(const QString &uid, const TagLimits &limits) const;
    bool clear(const QString &uid) const;

    // For the tag registry's writes, inside the same change of the file: drops
    // the limits of every UID not among registeredUids (given in upper case).
    static void keepOnly(IniDocument &doc, const QSet<QString> &registeredUids);
    static void removeAll(IniDocument &doc);

private:
    IniFile m_settings;
};

} // namespace plova
