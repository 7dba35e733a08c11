#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace plova {

// The text of a settings file held in memory, line by line, so that a change
// rewrites only the lines it touches and keeps comments and layout. Sections
// and keys are matched without case; several sections of the same name count
// as one. Reads see the first line of a key, deletes remove every line of it.
class IniDocument
{
public:
    // Bytes as found on disk, each line on its own: UTF-8 (the file may start
    // with a BOM), or Latin-1 for a line that is not valid UTF-8; LF or CRLF
    // line ends.
    static IniDocument parse(const QByteArray &bytes);
    // Lines as they were read keep their bytes; new and changed lines are
    // UTF-8. The line ends and the byte order mark are those the parsed text
    // had (LF and no mark for a new document).
    QByteArray serialize() const;

    bool contains(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &fallback = QString()) const;
    QStringList keys(const QString &section) const;
    // The section's entries as "key=value" in file order, joined by "; ".
    QString entriesText(const QString &section) const;

    // False, and nothing changed, when the names or the value cannot be stored
    // as one line that reads back the same (see IsStorable).
    bool setValue(const QString &section, const QString &key, const QString &value);
    void removeKey(const QString &section, const QString &key);
    void removeSection(const QString &section);
    // True once a change above has altered the text.
    bool isModified() const { return m_modified; }

    // A section name without ']', line breaks or blanks at its ends; a key that is not empty, has
    // no '=', no line break and no blanks at its ends; a value without line
    // breaks.
    static bool isStorable(const QString &section, const QString &key, const QString &value);

private:
    enum class Kind { Other, Section, Entry };
    struct Line
    {
        Kind kind = Kind::Other;
        QString text;       // the line as written, without its line end
        QByteArray bytes;   // the line as read, with its CR but not its LF
        bool read = false;  // true while the line is as read
        QString name;       // section or key name, trimmed
        QString value;      // entries only, trimmed
        QString owner;      // the section a line belongs to
        bool owned = false; // false for lines above the first section header
    };

    static Line parseLine(const QString &text, const Line *previous);
    static bool inSection(const Line &line, const QString &section);
    qsizetype findEntry(const QString &section, const QString &key) const;
    qsizetype insertionPoint(const QString &section) const;

    QList<Line> m_lines;
    bool m_crlf = false;
    bool m_bom = false;
    bool m_modified = false;
};

} // namespace plova
