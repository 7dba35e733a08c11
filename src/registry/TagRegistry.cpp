/*
 * Keeps the registered tags in the "Tag" section of the settings file as numbered keys, each
 * holding a reader key, a name and a UID. Each call reads or updates the file through m_settings.
 * Loads parse entries with storedAt. Every write ends by trimming tag limits to the UIDs that
 * registeredUids still finds. The editing load reports the highest key used, which save and
 * clearForEditing need in order to delete the old keys.
 */
#include "registry/TagRegistry.h"

#include "platform/VisibleText.h"
#include "settings/TagLimitStore.h"

#include <algorithm>
#include <optional>

namespace plova {

namespace {

const QString kSection = QStringLiteral("Tag");

// The stored entry of a key with the reader key it was registered under, or
// none when the value has fewer than three fields.
struct StoredTag
{
    QString readerKey;
    TagEntry entry;
};

// Splits the value under the number's key into fields. Fields past the third are ignored, and only
// the name goes through visibleText.
std::optional<StoredTag> storedAt(const IniDocument &doc, int number)
{
    const QStringList fields = splitFields(doc.value(kSection, TagRegistry::keyFor(number)));
    if (fields.size() < 3)
        return std::nullopt;
    return StoredTag{fields.at(0), TagEntry{visibleText(fields.at(1)), fields.at(2)}};
}

// The windows never consult the reader key.
std::optional<TagEntry> entryAt(const IniDocument &doc, int number)
{
    const std::optional<StoredTag> stored = storedAt(doc, number);
    return stored ? std::optional<TagEntry>(stored->entry) : std::nullopt;
}

// Exact, case-sensitive match; -1 when no entry has the UID.
qsizetype indexOfUid(const QList<TagEntry> &entries, const QString &uid)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).uid == uid)
            return i;
    }
    return -1;
}

void removeKeys(IniDocument &doc, int highestKey)
{
    for (int k = 1; k <= highestKey; ++k)
        doc.removeKey(kSection, TagRegistry::keyFor(k));
}

// Every UID the section still names, under any key, so that a tag's limits
// go only with its last entry.
QSet<QString> registeredUids(const IniDocument &doc)
{
    QSet<QString> uids;
    // Scans every key, not only the contiguous run, and upper-cases each UID.
    for (const QString &key : doc.keys(kSection)) {
        const QStringList fields = splitFields(doc.value(kSection, key));
        if (fields.size() >= 3)
            uids.insert(fields.at(2).toUpper());
    }
    return uids;
}

} // namespace

TagRegistry::TagRegistry(IniFile settings)
    : m_settings(std::move(settings))
{
}

// Zero-padded to four digits: 7 gives "0007", and 1000 gives "1000".
QString TagRegistry::keyFor(int number) { return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')); }

bool TagRegistry::isStorableName(const QString &name) { return !name.contains(u','); }

QList<TagEntry> TagRegistry::loadForMonitoring() const { return loadMonitored(QString()); }

QList<TagEntry> TagRegistry::loadForReader(const QString &readerKey) const { return loadMonitored(readerKey); }

QList<TagEntry> TagRegistry::loadMonitored(const QString &readerKey) const
{
    const IniDocument doc = m_settings.read();
    QList<TagEntry> entries;
    // A missing or short key ends the scan, so entries after a gap are never monitored.
    for (int k = 1; k <= kCapacity; ++k) {
        const std::optional<StoredTag> stored = storedAt(doc, k);
        if (!stored)
            break;
        if (!readerKey.isEmpty() && stored->readerKey.compare(readerKey, Qt::CaseInsensitive) != 0)
            continue;
        // Duplicates are dropped by exact UID, so the first key that names a UID decides its name.
        if (indexOfUid(entries, stored->entry.uid) < 0)
            entries.append(stored->entry);
    }
    return entries;
}

bool TagRegistry::loadForEditing(const QString &readerKey, TagEditList &list) const
{
    if (readerKey.isEmpty() || !m_settings.exists())
        return false;
    const IniDocument doc = m_settings.read();
    TagEditList loaded;
    for (int k = 1; k <= kCapacity; ++k) {
        const std::optional<TagEntry> entry = entryAt(doc, k);
        if (!entry)
            continue;
        // Example: UID A under 0001, B under 0003 and A again under 0005 give rows A, B,
        // highestKey 5 and selectedRow 0, since each entry resets the selection to its own row.
        loaded.highestKey = k;
        loaded.selectedRow = int(indexOfUid(loaded.rows, entry->uid));
        if (loaded.selectedRow < 0) {
            loaded.rows.append(*entry);
            loaded.selectedRow = int(loaded.rows.size() - 1);
        }
    }
    list = loaded;
    return true;
}

bool TagRegistry::save(const QList<TagEntry> &rows, const TagEntry &current, int highestKey,
                       const QString &readerKey) const
{
    // Values are stored without quoting, so a comma would shift the UID into
    // the wrong field; keys past the capacity would never be read again.
    const auto storable = [](const TagEntry &tag) { return isStorableName(tag.name) && !tag.uid.contains(u','); };
    if (rows.size() > kCapacity || !storable(current) || !std::all_of(rows.cbegin(), rows.cend(), storable))
        return false;
    return m_settings.update([&](IniDocument &doc) {
        // The current tag goes to MAIN/TAG as UID then name, the reverse of the field order used
        // under the Tag section.
        bool written = doc.setValue(QStringLiteral("MAIN"), QStringLiteral("TAG"), current.uid + u',' + current.name);
        // Old keys are removed before the rows are renumbered from 0001. With H = 5 and three
        // rows, keys 0004 and 0005 disappear, while keys above H stay as they were.
        removeKeys(doc, highestKey);
        // Once a setValue fails, no further rows are written, and the failure becomes the
        // callback's result.
        for (qsizetype r = 0; r < rows.size() && written; ++r) {
            const TagEntry &tag = rows.at(r);
            written = doc.setValue(kSection, keyFor(int(r + 1)), readerKey + u',' + tag.name + u',' + tag.uid);
        }
        // Runs after the rewrite, so limits survive for every UID still under any key, including
        // keys above H.
        TagLimitStore::keepOnly(doc, registeredUids(doc));
        return written;
    });
}

bool TagRegistry::clearForEditing(int highestKey) const
{
    return m_settings.update([&](IniDocument &doc) {
        removeKeys(doc, highestKey);
        TagLimitStore::keepOnly(doc, registeredUids(doc));
        return true;
    });
}

bool TagRegistry::clearAll() const
{
    return m_settings.update([](IniDocument &doc) {
        doc.removeSection(kSection);
        TagLimitStore::removeAll(doc);
        return true;
    });
}

} // namespace plova
