#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

class QPrinter;

namespace plova {

// One row of the report's data set; each field keeps at most its size.
struct TagReportRow
{
    QString no;          // 10 characters
    QString name;        // 50
    QString dateTime;    // 20
    QString temperature; // 10
};

// The printed tag report: an A4 portrait page with 10 mm margins, a page
// header with the title, column headings once, one line per row and a total.
class TagListReport
{
public:
    // The data set; fields longer than their size are cut.
    void appendRow(const QString &no, const QString &name, const QString &dateTime, const QString &temperature);
    const QList<TagReportRow> &rows() const { return m_cds; }

    // The labels: the title, the four column headings and the total's text.
    QString qlbl00, qlbl01, qlbl02, qlbl03, qlbl04, qlbl05;

    // The report's face: a 10-point sans serif.
    static QFont standardFont();
    QFont font;
    QColor color = Qt::black;

    // A4, portrait, every margin 10 mm.
    static void setupPage(QPrinter &printer);
    // Paints every page of the report on a printer whose job has not begun.
    void print(QPrinter &printer) const;
    // The modal print preview, from which the operator prints.
    void preview() const;

private:
    QList<TagReportRow> m_cds;
};

} // namespace plova
