#pragma once

#include "settings/ActiveReader.h"
#include "settings/IniFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace plova {

// One stored reader, section "MX530". Stored as seven fields:
// serial "name,0,port,baud,parity,data bits,stop bits",
// TCP    "name,1,host,port,0,0,0".
struct ReaderEntry
{
    QString name;
    int linkMode = SerialMode;
    QString address;   // serial port name, or TCP host
    QString parameter; // line settings "115200,n,8,1", or the TCP port

    // None when the value has fewer than seven fields. Field 1 "1" is TCP,
    // any other text serial. The name comes with its control characters made
    // visible (visibleText), as every window and service line shows it.
    static std::optional<ReaderEntry> fromValue(const QString &value);
    QString value() const;
    // "COM1:115200,n,8,1" or "192.168.1.101:5001", as the list shows it.
    QString displayText() const;
    // Only what reads back as written can be stored: no comma in the name,
    // the address or the TCP port, and line settings of exactly four fields.
    bool isStorable() const;

    friend bool operator==(const ReaderEntry &, const ReaderEntry &) = default;
};

// One row of the reader list, in ascending entry number.
struct ReaderRow
{
    int number = 0; // the entry number of its key, 1 to 100
    QString key;    // "NAME" + three digits
    ReaderEntry entry;
};

// The stored readers and the choice of the active one. Every call reads or
// writes the settings file at once; nothing is kept in memory.
class ReaderStore
{
public:
    static constexpr int kMaxEntries = 100;
    static constexpr int kNameMaxLength = 30;
    static constexpr int kDefaultLineSettings = 10;

    explicit ReaderStore(IniFile settings);

    // "NAME001" ... "NAME100"; entry numbers outside 1 to 100 have no key.
    static QString keyFor(int number);
    // The entry number of a key, or 0 when it is not such a key.
    static int numberOf(const QString &key);
    // The sixteen line-settings choices of the setup dialog, in order.
    static const QStringList &lineSettingsChoices();
    static QString defaultHost() { return QStringLiteral("192.168.1.101"); }
    static QString defaultTcpPort() { return QStringLiteral("5001"); }
    // The name as typed without blanks and control characters at its ends;
    // "Reader" + fallbackNumber as three digits when nothing is left.
    static QString nameForSave(const QString &typed, int fallbackNumber);

    // Entries NAME001 to NAME100 that have seven or more fields; gaps and
    // short entries are skipped.
    QList<ReaderRow> loadList() const;
    // One more than the highest listed number, at least 1.
    static int nextNumber(const QList<ReaderRow> &rows);
    // True when NextNumber is past NAME100: Add must be refused.
    static bool isFull(const QList<ReaderRow> &rows);

    std::optional<ReaderEntry> read(const QString &key) const;
    // False, writing nothing, for a key outside NAME001 to NAME100 or an entry
    // that is not storable.
    bool write(const QString &key, const ReaderEntry &entry) const;
    bool remove(const QString &key) const;

    // Clears the reader; with a row, makes it the reader and writes
    // "MAIN"/"READER", else deletes that key. The link mode is the stored
    // one. False when the settings file could not be written.
    bool select(const ReaderRow *row, ActiveReader &reader) const;
    // The reader in use as stored, "key,name,..."; empty when none is.
    QString activeValue() const;

private:
    IniFile m_settings;
};

// The stored entry of a key as the reader in use.
ActiveReader activeReaderOf(const QString &key, const ReaderEntry &entry);

// The status-bar text of the reader list: two blanks, name, "[", address,
// ":", parameter, "]"; empty when no reader is set up.
QString readerListStatusText(const ActiveReader &reader);

} // namespace plova
