/*
 * Keeps a settings file as a list of Line records, each tagged with the section that owns it.
 * parse() runs parseLine over each line, passing the previous record so ownership flows down from
 * each header. Lookups scan the list for the first matching entry. setValue either replaces that
 * entry's record or inserts a new one at insertionPoint. serialize() writes back untouched lines
 * byte for byte and writes edited ones as UTF-8, while m_modified records whether any edit
 * happened.
 */
#include "settings/IniDocument.h"

#include <QStringDecoder>

#include <algorithm>

namespace plova {

namespace {

// Sections and keys compare without case everywhere.
bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool hasLineBreak(const QString &text) { return text.contains(u'\n') || text.contains(u'\r'); }

const QByteArray kBom("\xef\xbb\xbf");

// Files written by the Windows program use the machine's code page; such
// bytes are rarely valid UTF-8, and Latin-1 maps every byte to something.
// Each line is decoded on its own, so that one such name leaves the others
// readable.
QString decodeLine(const QByteArray &bytes)
{
    // Stateless, so no decoder state carries from one line to the next; a line with any UTF-8
    // error is read again as Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

IniDocument::Line IniDocument::parseLine(const QString &text, const Line *previous)
{
    Line line;
    line.text = text;
    // The owning section is inherited from the line above until the next header.
    if (previous) {
        line.owner = previous->owner;
        line.owned = previous->owned;
    }
    const QString trimmed = text.trimmed();
    // Blank and ';' lines stay Kind::Other, but they are still owned by the section above, so
    // removeSection deletes them too.
    if (trimmed.isEmpty() || trimmed.startsWith(u';'))
        return line;
    if (trimmed.startsWith(u'[')) {
        // A header needs a ']' after the '['; "[ Alarm ]" names "Alarm". A line like "[Alarm" with
        // no ']' falls through and is read as an entry named "[Alarm".
        const qsizetype close = trimmed.lastIndexOf(u']');
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = trimmed.mid(1, close - 1).trimmed();
            line.owner = line.name;
            line.owned = true;
            return line;
        }
    }
    // As on Windows, a line without '=' is a key with an empty value.
    const qsizetype equals = trimmed.indexOf(u'=');
    // "Port = 5432" gives name "Port" and value "5432"; a line such as "=x" has an empty name and
    // stays Kind::Other.
    line.name = (equals < 0 ? trimmed : trimmed.left(equals)).trimmed();
    if (line.name.isEmpty())
        return line;
    line.kind = Kind::Entry;
    if (equals >= 0)
        line.value = trimmed.mid(equals + 1).trimmed();
    return line;
}

IniDocument IniDocument::parse(const QByteArray &bytes)
{
    IniDocument doc;
    const qsizetype firstBreak = bytes.indexOf('\n');
    // The line end style comes from the first line only; a break at byte 0 counts as LF.
    doc.m_crlf = firstBreak > 0 && bytes.at(firstBreak - 1) == '\r';
    doc.m_bom = bytes.startsWith(kBom);

    // The mark is stripped before splitting and restored by serialize from m_bom.
    QList<QByteArray> lines = (doc.m_bom ? bytes.sliced(kBom.size()) : bytes).split('\n');
    // Only one trailing empty piece is removed, so a file without a final break keeps its last
    // line, which serialize then ends with '\n'.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the break after the last line
    doc.m_lines.reserve(lines.size());
    for (const QByteArray &raw : lines) {
        // The CR is dropped for decoding but stays in bytes, so a read line is written back
        // exactly as it was.
        const bool cr = raw.endsWith('\r');
        Line line =
            parseLine(decodeLine(cr ? raw.chopped(1) : raw), doc.m_lines.isEmpty() ? nullptr : &doc.m_lines.last());
        line.bytes = raw;
        line.read = true;
        doc.m_lines.append(line);
    }
    return doc;
}

QByteArray IniDocument::serialize() const
{
    const QByteArray lineEnd = m_crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    QByteArray bytes = m_bom ? kBom : QByteArray();
    for (const Line &line : m_lines)
        bytes += line.read ? line.bytes + '\n' : line.text.toUtf8() + lineEnd;
    return bytes;
}

bool IniDocument::inSection(const Line &line, const QString &section)
{
    // Lines above the first header match no section, not even an empty name.
    return line.owned && sameName(line.owner, section);
}

qsizetype IniDocument::findEntry(const QString &section, const QString &key) const
{
    // The first match wins, so later duplicates of a key, even in a later block of the same
    // section, are never read.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        if (line.kind == Kind::Entry && inSection(line, section) && sameName(line.name, key))
            return i;
    }
    return -1;
}

bool IniDocument::contains(const QString &section, const QString &key) const { return findEntry(section, key) >= 0; }

QString IniDocument::value(const QString &section, const QString &key, const QString &fallback) const
{
    const qsizetype i = findEntry(section, key);
    return i < 0 ? fallback : m_lines.at(i).value;
}

QString IniDocument::entriesText(const QString &section) const
{
    QStringList entries;
    for (const QString &key : keys(section))
        entries << key + QLatin1Char('=') + value(section, key);
    return entries.join(QStringLiteral("; "));
}

QStringList IniDocument::keys(const QString &section) const
{
    QStringList result;
    for (const Line &line : m_lines) {
        if (line.kind != Kind::Entry || !inSection(line, section))
            continue;
        // Keys repeated in any spelling appear once, with the first spelling met.
        const bool seen =
            std::any_of(result.cbegin(), result.cend(), [&](const QString &key) { return sameName(key, line.name); });
        if (!seen)
            result.append(line.name);
    }
    return result;
}

bool IniDocument::isStorable(const QString &section, const QString &key, const QString &value)
{
    // Each rule keeps the written line from reading back differently: blanks at the ends would be
    // trimmed away, a key with '=' would split, a key starting with ';' would be a comment, and
    // one starting with '[' could read as a header.
    if (section != section.trimmed() || hasLineBreak(section) || section.contains(u']'))
        return false;
    if (key.isEmpty() || key != key.trimmed() || key.contains(u'=') || hasLineBreak(key) || key.startsWith(u'[')
        || key.startsWith(u';'))
        return false;
    return !hasLineBreak(value);
}

qsizetype IniDocument::insertionPoint(const QString &section) const
{
    // After the last non-blank line of the section's first block, so that
    // blank lines keep separating it from the next section.
    qsizetype header = -1;
    // Only the first header of that name counts, so new keys always go into the section's first
    // block.
    for (qsizetype i = 0; i < m_lines.size() && header < 0; ++i) {
        if (m_lines.at(i).kind == Kind::Section && sameName(m_lines.at(i).name, section))
            header = i;
    }
    if (header < 0)
        return -1;
    qsizetype point = header + 1;
    // Example: "[Alarm]", "A=1", "", "[Central]" gives point 2, so a new key goes before the blank
    // line.
    for (qsizetype i = header + 1; i < m_lines.size() && m_lines.at(i).kind != Kind::Section; ++i) {
        if (!m_lines.at(i).text.trimmed().isEmpty())
            point = i + 1;
    }
    return point;
}

bool IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    if (!isStorable(section, key, value))
        return false;
    const QString text = key + u'=' + value;
    // The document is marked modified even when the new value equals the old one, so
    // IniFile::update will still write the file.
    m_modified = true;
    const qsizetype existing = findEntry(section, key);
    if (existing >= 0) {
        // The new record takes its owner from the line it replaces, and its read flag is false, so
        // serialize writes its text as UTF-8. Only the first line of a duplicated key changes.
        m_lines[existing] = parseLine(text, &m_lines.at(existing));
        return true;
    }
    qsizetype point = insertionPoint(section);
    if (point < 0) {
        // For a missing section, a header is appended at the end, and point equals the new size,
        // so the entry goes right after that header.
        m_lines.append(parseLine(u'[' + section + u']', nullptr));
        point = m_lines.size();
    }
    // Line point-1 is the header or a line of its block, so the new entry inherits the right
    // owner.
    m_lines.insert(point, parseLine(text, &m_lines.at(point - 1)));
    return true;
}

void IniDocument::removeKey(const QString &section, const QString &key)
{
    // Every line of the key is removed, in each block of the section; the document is marked
    // modified only when something was removed.
    if (m_lines.removeIf([&](const Line &line) {
            return line.kind == Kind::Entry && inSection(line, section) && sameName(line.name, key);
        })
        > 0)
        m_modified = true;
}

void IniDocument::removeSection(const QString &section)
{
    // Removes the headers along with every entry, comment and blank line owned by each block of
    // that name.
    if (m_lines.removeIf([&](const Line &line) { return inSection(line, section); }) > 0)
        m_modified = true;
}

} // namespace plova
