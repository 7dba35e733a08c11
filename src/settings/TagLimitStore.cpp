/*
 * Stores each tag's own limits as one key per UID in section TagLimit. Readers either take one
 * string (get) or the whole document once (loadAll) and run each value through TagLimits::parse.
 * set writes through IniFile::update under the upper-cased UID. keepOnly and removeAll change a
 * document that the caller passes in, so they run inside the caller's own update of the file.
 */
#include "settings/TagLimitStore.h"

namespace plova {

namespace {

const QString kSection = QStringLiteral("TagLimit");

} // namespace

TagLimitStore::TagLimitStore(IniFile settings)
    : m_settings(std::move(settings))
{
}

QHash<QString, TagLimits> TagLimitStore::loadAll() const
{
    const IniDocument doc = m_settings.read();
    QHash<QString, TagLimits> all;
    for (const QString &uid : doc.keys(kSection)) {
        // The first line of a key is the one that counts, as for every read.
        if (const std::optional<TagLimits> limits = TagLimits::parse(doc.value(kSection, uid)))
            all.insert(uid.toUpper(), *limits);
    }
    return all;
}

std::optional<TagLimits> TagLimitStore::get(const QString &uid) const
{
    return TagLimits::parse(m_settings.readString(kSection, uid));
}

bool TagLimitStore::set(const QString &uid, const TagLimits &limits) const
{
    // A value that sets no limit is refused rather than stored, because parse() would read it back
    // as no limits at all.
    if (!limits.hasAnyLimit())
        return false;
    return m_settings.update(
        [&](IniDocument &doc) { return doc.setValue(kSection, uid.toUpper(), limits.toStored()); });
}

bool TagLimitStore::clear(const QString &uid) const { return m_settings.deleteKey(kSection, uid); }

void TagLimitStore::keepOnly(IniDocument &doc, const QSet<QString> &registeredUids)
{
    for (const QString &uid : doc.keys(kSection))
        if (!registeredUids.contains(uid.toUpper()))
            doc.removeKey(kSection, uid);
}

void TagLimitStore::removeAll(IniDocument &doc) { doc.removeSection(kSection); }

} // namespace plova
