/*
 * Converts between the tag grid's rows and plain CSV text: proposes and fixes file names, joins
 * and writes rows, reads a file back into lines, and turns lines into numbered rows. Writing goes
 * through replaceFile and reading through readWholeFile. No field is quoted, so a comma inside a
 * cell becomes a field boundary when the file is read back.
 */
#include "export/CsvFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/FileReplace.h"

namespace plova {

namespace {

constexpr int kFieldsPerLine = 5;

// Pads with zeros to at least four digits: 7 gives "0007", while 12345 stays "12345".
QString fourDigits(int number) { return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')); }

} // namespace

QString fixCsvFileName(const QString &chosen)
{
    if (chosen.toUpper().contains(QLatin1String("CSV")))
        return chosen;
    return chosen + QStringLiteral(".CSV");
}

QString proposedSaveName(const QString &readerName, const QDate &day)
{
    return readerName + QLatin1Char('_') + day.toString(QStringLiteral("yyyyMMdd"));
}

QString proposedLoadName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    // The name is cut at the first place its extension text appears, e.g. "x.csv.csv" gives "x"
    // and "data.csv" gives "data".
    return name.left(name.indexOf(name.mid(dot)));
}

QString csvLine(const QStringList &cells)
{
    QStringList fields;
    // cells.value gives an empty string past the end of the list, and any cells after the fifth
    // are dropped.
    for (int i = 0; i < kFieldsPerLine; ++i)
        fields << cells.value(i);
    return fields.join(QLatin1Char(','));
}

bool writeCsvFile(const QString &path, const QList<QStringList> &rows, QString *reason)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (reason)
            *reason = QStringLiteral("its folder cannot be made");
        return false;
    }
    QByteArray text;
    for (const QStringList &row : rows)
        text += csvLine(row).toUtf8() + "\r\n";
    return replaceFile(path, text, reason);
}

std::optional<QStringList> readCsvLines(const QString &path)
{
    const std::optional<QByteArray> bytes = readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(*bytes);

    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        // A CR directly followed by an LF ends one line, not two; so "a\r\n\r\nb" gives "a", ""
        // and "b".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last line break makes a final line, while a file that ends in a break gets no
    // empty last line.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QList<QStringList> rowsFromCsvLines(const QStringList &lines, int firstNumber)
{
    QList<QStringList> rows;
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() < kFieldsPerLine)
            continue;
        // The stored first field is replaced, and the number counts only the rows kept: from
        // firstNumber 4, with the second of three lines too short, the rows get 0004 and 0005.
        rows.append({fourDigits(firstNumber + int(rows.size())), fields[1], fields[2], fields[3], fields[4]});
    }
    return rows;
}

} // namespace plova
