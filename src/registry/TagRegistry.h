#pragma once

#include "settings/IniFile.h"

#include <QList>
#include <QString>

namespace plova {

// One registered tag.
struct TagEntry
{
    QString name;
    QString uid; // 16 hexadecimal characters, compared exactly

    friend bool operator==(const TagEntry &, const TagEntry &) = default;
};

// What the tag window loads: its rows, the row to select and H, the highest
// key number that held an entry.
struct TagEditList
{
    QList<TagEntry> rows;
    int selectedRow = -1; // index into rows; -1 when there are none
    int highestKey = 0;   // H
};

// The registered tags, section "Tag" of the settings file: keys "0001" to
// "1000", values "reader key,name,UID". Every call reads or writes the file
// at once; nothing is kept in memory. A write that leaves a UID under no key
// removes that tag's own limits (TagLimitStore) with it. Names are loaded with their control
// characters made visible (visibleText).
class TagRegistry
{
public:
    static constexpr int kCapacity = 1000;

    explicit TagRegistry(IniFile settings);

    // "0001" ... "1000".
    static QString keyFor(int number);
    // A tag name can be stored when it holds no comma.
    static bool isStorableName(const QString &name);

    // For the main window: the entries from "0001" up to the first missing or
    // short key, each UID once (the first entry of a UID wins).
    QList<TagEntry> loadForMonitoring() const;
    // The same entries, only those registered under the reader key (compared
    // without case).
    QList<TagEntry> loadForReader(const QString &readerKey) const;

    // For the tag window: every entry from "0001" to "1000", gaps skipped.
    // An entry whose UID is listed already only selects that row. Gives
    // nothing, and leaves *list as it was, when readerKey is empty or the
    // settings file does not exist; true when it loaded.
    bool loadForEditing(const QString &readerKey, TagEditList &list) const;

    // The tag window closing: "MAIN"/"TAG" = current UID + "," + current name,
    // keys "0001" to H deleted, then rows written from "0001" as
    // "readerKey,name,UID", all in one write. Refused, writing nothing, when a
    // name or UID holds a comma or there are more than kCapacity rows.
    bool save(const QList<TagEntry> &rows, const TagEntry &current, int highestKey, const QString &readerKey) const;

    // The tag window's Clear All: deletes keys "0001" to H.
    bool clearForEditing(int highestKey) const;

    // The main window's Clear: removes every key of section "Tag", and every
    // tag's own limits.
    bool clearAll() const;

private:
    // Every reader's tags when readerKey is empty.
    QList<TagEntry> loadMonitored(const QString &readerKey) const;

    IniFile m_settings;
};

} // namespace plova
