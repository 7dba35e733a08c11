/*
 * Lays out a tag list on A4 portrait pages and prints or previews it. Rows are added first, with
 * each field cut to a fixed length. Printing then stacks bands down the page: a page header on
 * every page, the heading band once, one band per row, and a closing band with the total.
 * Positions are kept in millimetres from the printable area's top-left corner and converted to
 * device units through the printer's logical resolution.
 */
#include "export/TagListReport.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace plova {

namespace {

// Band heights and label height, in millimetres.
constexpr double kPageHeaderHeight = 7.1;
constexpr double kTitleHeight = 6.9;
constexpr double kDetailHeight = 5.6;
constexpr double kSummaryHeight = 7.4;
constexpr double kLabelHeight = 4.5;

// A label or field: left edge and width in millimetres, and its alignment.
struct Column
{
    double left;
    double width;
    Qt::Alignment align;
};

constexpr Column kTitleLabel{0.5, 188.6, Qt::AlignHCenter};
constexpr Column kHeadings[] = {
    {6.9, 24.3, Qt::AlignHCenter},
    {36.5, 39.7, Qt::AlignHCenter},
    {85.7, 39.7, Qt::AlignHCenter},
    {137.6, 47.6, Qt::AlignHCenter},
};
constexpr Column kDetailFields[] = {
    {6.9, 24.3, Qt::AlignHCenter},
    {36.5, 39.7, Qt::AlignHCenter},
    {85.7, 39.7, Qt::AlignHCenter},
    {154.8, 47.6, Qt::AlignLeft},
};
constexpr Column kTotalLabel{6.9, 24.3, Qt::AlignLeft};
constexpr Column kTotalCount{36.5, 39.7, Qt::AlignLeft};

// Draws bands in millimetres on a printer page, from the top of the
// printable area down.
class BandPainter
{
public:
    BandPainter(QPainter &painter, const QPrinter &printer, double widthMm)
        : m_painter(painter),
          m_perMmX(printer.logicalDpiX() / 25.4),
          m_perMmY(printer.logicalDpiY() / 25.4),
          m_widthMm(widthMm)
    {
    }

    // A label of the band starting at bandTop, centred in its height.
    void text(double bandTop, double bandHeight, const Column &column, const QString &text)
    {
        // Centres the 4.5 mm label in its band: in a 5.6 mm detail band the label starts 0.55 mm
        // below the band's top.
        const double top = bandTop + (bandHeight - kLabelHeight) / 2;
        const QRectF box(column.left * m_perMmX, top * m_perMmY, column.width * m_perMmX, kLabelHeight * m_perMmY);
        m_painter.drawText(box, int(column.align | Qt::AlignVCenter | Qt::TextSingleLine), text);
    }

    // A line across the band's full width.
    void line(double y) { m_painter.drawLine(QPointF(0, y * m_perMmY), QPointF(m_widthMm * m_perMmX, y * m_perMmY)); }

    // A 0.2 mm pen in device units: at 1200 dpi this is about 9.4 units.
    double lineWidth() const { return 0.2 * m_perMmY; }

private:
    QPainter &m_painter;
    double m_perMmX;
    double m_perMmY;
    double m_widthMm;
};

} // namespace

void TagListReport::appendRow(const QString &no, const QString &name, const QString &dateTime,
                              const QString &temperature)
{
    // Fields are cut to at most 10, 50, 20 and 10 characters before they are stored, so longer
    // text is dropped rather than wrapped.
    m_cds.append({no.left(10), name.left(50), dateTime.left(20), temperature.left(10)});
}

QFont TagListReport::standardFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    return font;
}

void TagListReport::setupPage(QPrinter &printer)
{
    // The 10 mm margins leave a 190 × 277 mm printable area, against which print measures its
    // bands.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                      QPageLayout::Millimeter));
}

void TagListReport::print(QPrinter &printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // y counts millimetres down from this area's top, and a band fits while y plus its height
    // stays within area.height().
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    BandPainter bands(painter, printer, area.width());

    QFont plain = font;
    QFont underlined = font;
    underlined.setUnderline(true);
    painter.setPen(QPen(color, bands.lineWidth()));

    double y = 0;
    auto pageHeader = [&] {
        painter.setFont(plain);
        bands.text(y, kPageHeaderHeight, kTitleLabel, qlbl00);
        y += kPageHeaderHeight;
        bands.line(y);
    };
    // A band that does not fit goes to the next page, unless the page holds
    // nothing but its header (a page too small for any band).
    auto makeRoom = [&](double height) {
        // Right after a page header, y equals the header height. A band taller than a fresh page
        // is therefore still drawn there, instead of starting yet another page that could not hold
        // it either.
        if (y + height <= area.height() || y <= kPageHeaderHeight)
            return;
        printer.newPage();
        y = 0;
        pageHeader();
    };

    pageHeader();

    // The column headings appear only on the first page. Later pages repeat just the page header.
    painter.setFont(underlined);
    const QString headings[] = {qlbl01, qlbl02, qlbl03, qlbl04};
    for (int i = 0; i < 4; ++i)
        bands.text(y, kTitleHeight, kHeadings[i], headings[i]);
    y += kTitleHeight;

    for (const TagReportRow &row : m_cds) {
        makeRoom(kDetailHeight);
        painter.setFont(plain);
        const QString fields[] = {row.no, row.name, row.dateTime, row.temperature};
        for (int i = 0; i < 4; ++i)
            bands.text(y, kDetailHeight, kDetailFields[i], fields[i]);
        y += kDetailHeight;
    }

    // The total band goes through the same check, so it can start a page of its own after the last
    // row.
    makeRoom(kSummaryHeight);
    painter.setFont(plain);
    bands.line(y);
    bands.text(y, kSummaryHeight, kTotalLabel, qlbl05);
    bands.text(y, kSummaryHeight, kTotalCount, QString::number(m_cds.size()));
    painter.end();
}

void TagListReport::preview() const
{
    QPrinter printer(QPrinter::HighResolution);
    setupPage(printer);
    QPrintPreviewDialog dialog(&printer);
    // Each paintRequested signal repaints the whole report onto the printer the dialog passes in.
    // Connecting in the dialog's context ties the connection to the dialog's lifetime.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [this](QPrinter *target) { print(*target); });
    dialog.exec();
}

} // namespace plova
