/*
 * Reads and writes stored readers as comma-separated values under keys NAME001 to NAME100 of one
 * settings section, and records the chosen reader under a second section. ReaderEntry turns one
 * value into fields and back; ReaderStore reads or writes through IniFile on every call.
 */
#include "registry/ReaderStore.h"

#include "platform/VisibleText.h"

#include <QRegularExpression>

namespace plova {

namespace {

const QString kSection = QStringLiteral("MX530");
const QString kMainSection = QStringLiteral("MAIN");
const QString kReaderKey = QStringLiteral("READER");

bool isBlankOrControl(QChar c) { return c <= u' '; }

} // namespace

std::optional<ReaderEntry> ReaderEntry::fromValue(const QString &value)
{
    const QStringList fields = splitFields(value);
    if (fields.size() < 7)
        return std::nullopt;
    ReaderEntry entry;
    // The name is made visible on loading, so writing the entry back stores the pictures, not the
    // raw controls.
    entry.name = visibleText(fields.at(0));
    // Only exactly "1" means TCP; any other text is serial.
    entry.linkMode = fields.at(1) == QLatin1String("1") ? TcpMode : SerialMode;
    entry.address = fields.at(2);
    entry.parameter = entry.linkMode == TcpMode ? fields.at(3) : fields.mid(3, 4).join(u',');
    return entry;
}

QString ReaderEntry::value() const
{
    // TCP is padded with three zero fields to reach seven; serial relies on parameter holding four
    // fields.
    if (linkMode == TcpMode)
        return name + QStringLiteral(",1,") + address + u',' + parameter + QStringLiteral(",0,0,0");
    return name + QStringLiteral(",0,") + address + u',' + parameter;
}

QString ReaderEntry::displayText() const { return address + u':' + parameter; }

bool ReaderEntry::isStorable() const
{
    // A comma in any single-field part would shift every later field on reading back.
    if (name.contains(u',') || address.contains(u','))
        return false;
    if (linkMode == TcpMode)
        return !parameter.contains(u',');
    return splitFields(parameter).size() == 4;
}

ReaderStore::ReaderStore(IniFile settings)
    : m_settings(std::move(settings))
{
}

QString ReaderStore::keyFor(int number)
{
    // An out-of-range number gives an empty key, which numberOf maps to 0, so write refuses it.
    if (number < 1 || number > kMaxEntries)
        return QString();
    return QStringLiteral("NAME%1").arg(number, 3, 10, QLatin1Char('0'));
}

int ReaderStore::numberOf(const QString &key)
{
    // Case-insensitive and exactly three digits: "name007" gives 7, "NAME1" gives 0.
    static const QRegularExpression pattern(QStringLiteral("^NAME(\\d{3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(key);
    const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
    // "NAME101" and "NAME000" both give 0.
    return number <= kMaxEntries ? number : 0;
}

const QStringList &ReaderStore::lineSettingsChoices()
{
    static const QStringList choices = {
        QStringLiteral("4800,n,8,1"),   QStringLiteral("4800,e,8,1"),   QStringLiteral("9600,n,8,1"),
        QStringLiteral("9600,e,8,1"),   QStringLiteral("19200,n,8,1"),  QStringLiteral("19200,e,8,1"),
        QStringLiteral("38400,n,8,1"),  QStringLiteral("38400,e,8,1"),  QStringLiteral("57600,n,8,1"),
        QStringLiteral("57600,e,8,1"),  QStringLiteral("115200,n,8,1"), QStringLiteral("115200,e,8,1"),
        QStringLiteral("460800,n,8,1"), QStringLiteral("460800,e,8,1"), QStringLiteral("921600,n,8,1"),
        QStringLiteral("921600,e,8,1"),
    };
    return choices;
}

QString ReaderStore::nameForSave(const QString &typed, int fallbackNumber)
{
    // Only characters at or below space are cut, and only at the ends: "\t Lab 1 \n" keeps "Lab
    // 1"; "   " with fallback 12 gives "Reader012".
    qsizetype begin = 0, end = typed.size();
    while (begin < end && isBlankOrControl(typed.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(typed.at(end - 1)))
        --end;
    if (begin < end)
        return typed.mid(begin, end - begin);
    return QStringLiteral("Reader%1").arg(fallbackNumber, 3, 10, QLatin1Char('0'));
}

QList<ReaderRow> ReaderStore::loadList() const
{
    const IniDocument doc = m_settings.read();
    QList<ReaderRow> rows;
    // Scanning all hundred keys in order yields rows in ascending number.
    for (int number = 1; number <= kMaxEntries; ++number) {
        const QString key = keyFor(number);
        if (const std::optional<ReaderEntry> entry = ReaderEntry::fromValue(doc.value(kSection, key)))
            rows.append(ReaderRow{number, key, *entry});
    }
    return rows;
}

int ReaderStore::nextNumber(const QList<ReaderRow> &rows)
{
    // Gaps are not reused: rows 1, 2, 5 give 6; an empty list gives 1.
    int highest = 0;
    for (const ReaderRow &row : rows)
        highest = std::max(highest, row.number);
    return highest + 1;
}

// Full once the highest number is 100, even when lower numbers are free.
bool ReaderStore::isFull(const QList<ReaderRow> &rows) { return nextNumber(rows) > kMaxEntries; }

std::optional<ReaderEntry> ReaderStore::read(const QString &key) const
{
    return ReaderEntry::fromValue(m_settings.readString(kSection, key));
}

bool ReaderStore::write(const QString &key, const ReaderEntry &entry) const
{
    if (numberOf(key) == 0 || !entry.isStorable())
        return false;
    return m_settings.writeString(kSection, key, entry.value());
}

bool ReaderStore::remove(const QString &key) const { return m_settings.deleteKey(kSection, key); }

bool ReaderStore::select(const ReaderRow *row, ActiveReader &reader) const
{
    // With a row, the reader holds the choice even when the write below returns false.
    reader.clear();
    if (!row)
        return m_settings.deleteKey(kMainSection, kReaderKey);
    reader = activeReaderOf(row->key, row->entry);
    // The stored form with the key in front is exactly the "MAIN"/"READER" form.
    const QString value = row->key + u',' + row->entry.value();
    return m_settings.writeString(kMainSection, kReaderKey, value);
}

QString ReaderStore::activeValue() const { return m_settings.readString(kMainSection, kReaderKey); }

ActiveReader activeReaderOf(const QString &key, const ReaderEntry &entry)
{
    ActiveReader reader;
    reader.key = key;
    reader.name = entry.name;
    reader.linkMode = entry.linkMode;
    reader.address = entry.address;
    reader.parameter = entry.parameter;
    return reader;
}

QString readerListStatusText(const ActiveReader &reader)
{
    if (!reader.isSet())
        return QString();
    // For example "  Lab[COM1:115200,n,8,1]".
    return QStringLiteral("  ") + reader.name + u'[' + reader.address + u':' + reader.parameter + u']';
}

} // namespace plova
