#include "export/RangeReport.h"

#include "datalog/DataLog.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

namespace plova {

namespace {

constexpr double kMarginMm = 15;
constexpr double kChartHeightMm = 70;
constexpr qint64 kMinuteMs = 60000, kHourMs = 3600000, kDayMs = 86400000;
const QString kNone = QStringLiteral("-");

QPageLayout reportLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

QFont reportFont(double points, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Two decimals with a point whatever the locale, ties to even as the
// readings themselves are formatted.
QString twoDecimals(double value)
{
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return QString::fromLatin1(text, int(result.ptr - text));
}

// Hours (as many as there are), minutes and seconds.
QString duration(qint64 ms)
{
    const qint64 seconds = (ms + 500) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString limitsText(const QString &quantity, const LimitPair &limits, const QString &unit)
{
    if (limits.low && limits.high)
        return QStringLiteral("%1 %2 to %3 %4")
            .arg(quantity, DataLog::numberText(*limits.low), DataLog::numberText(*limits.high), unit);
    if (limits.low)
        return QStringLiteral("%1 at least %2 %3").arg(quantity, DataLog::numberText(*limits.low), unit);
    if (limits.high)
        return QStringLiteral("%1 at most %2 %3").arg(quantity, DataLog::numberText(*limits.high), unit);
    return quantity + QStringLiteral(" not watched");
}

// Whole-number steps 1, 2 or 5 times a power of ten, at most `ticks` of them.
double niceStep(double span, int ticks)
{
    for (double decade = 1;; decade *= 10)
        for (double factor : {1.0, 2.0, 5.0})
            if (span / (factor * decade) <= ticks)
                return factor * decade;
}

// A page of the report being painted: sizes in millimetres, the position
// of the next line, and the page footer.
class ReportPages
{
public:
    ReportPages(QPainter &painter, QPagedPaintDevice &device, int pageCount)
        : m_painter(painter),
          m_device(device),
          m_pxPerMm(device.logicalDpiY() / 25.4),
          m_pageCount(pageCount)
    {
    }

    double mm(double millimetres) const { return millimetres * m_pxPerMm; }
    double width() const { return m_device.width(); }
    double bottom() const { return m_device.height() - lineHeight(reportFont(8)) * 2; }
    double lineHeight(const QFont &font) const { return QFontMetricsF(font, &m_device).height() * 1.25; }
    double y = 0;

    // Writes `text` at the next line in `font`, `indentMm` from the left.
    void line(const QString &text, const QFont &font, double indentMm = 0)
    {
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        m_painter.drawText(QRectF(mm(indentMm), y, width() - mm(indentMm), lineHeight(font)),
                           Qt::AlignLeft | Qt::AlignVCenter, text);
        y += lineHeight(font);
    }

    // Writes one row of cells at the next line; each cell ends at its
    // column's right edge, given in millimetres from the left.
    void row(const QStringList &cells, const std::vector<double> &rightEdgesMm, const QFont &font)
    {
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        double left = 0;
        for (int i = 0; i < cells.size(); ++i) {
            const double right = mm(rightEdgesMm[size_t(i)]);
            m_painter.drawText(QRectF(left, y, right - left, lineHeight(font)),
                               (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, cells[i]);
            left = right;
        }
        y += lineHeight(font);
    }

    void rule()
    {
        m_painter.setPen(QPen(Qt::black, mm(0.2)));
        m_painter.drawLine(QPointF(0, y), QPointF(width(), y));
        y += mm(1);
    }

    bool nextPage()
    {
        footer();
        ++m_page;
        y = 0;
        return m_device.newPage();
    }

    void footer()
    {
        const QFont font = reportFont(8);
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        m_painter.drawText(QRectF(0, m_device.height() - lineHeight(font), width(), lineHeight(font)),
                           Qt::AlignRight | Qt::AlignVCenter,
                           QStringLiteral("Page %1 of %2").arg(m_page).arg(m_pageCount));
    }

    QPainter &painter() { return m_painter; }

private:
    QPainter &m_painter;
    QPagedPaintDevice &m_device;
    double m_pxPerMm;
    int m_page = 1;
    int m_pageCount;
};

// Ticks of the time axis at whole local minutes, hours or days, and the
// format of their labels.
struct TimeTicks
{
    std::vector<double> at;
    QString format;
};

TimeTicks timeTicks(double fromMs, double toMs, int most)
{
    static const qint64 steps[] = {kMinuteMs,   5 * kMinuteMs, 15 * kMinuteMs, 30 * kMinuteMs, kHourMs,
                                   2 * kHourMs, 3 * kHourMs,   6 * kHourMs,    12 * kHourMs,   kDayMs,
                                   2 * kDayMs,  7 * kDayMs,    14 * kDayMs,    30 * kDayMs,    61 * kDayMs,
                                   91 * kDayMs, 183 * kDayMs,  366 * kDayMs};
    const double span = toMs - fromMs;
    qint64 step = steps[std::size(steps) - 1];
    for (qint64 s : steps)
        if (span / double(s) <= most) {
            step = s;
            break;
        }
    TimeTicks ticks;
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(qint64(fromMs));
    const bool oneDay = from.date() == QDateTime::fromMSecsSinceEpoch(qint64(toMs)).date();
    ticks.format = oneDay           ? QStringLiteral("hh:mm")
                   : step >= kDayMs ? QStringLiteral("yyyy/MM/dd")
                                    : QStringLiteral("MM/dd hh:mm");
    QDateTime tick(from.date(), QTime(0, 0));
    while (tick.toMSecsSinceEpoch() < fromMs)
        tick = step >= kDayMs ? tick.addDays(step / kDayMs) : tick.addMSecs(step);
    for (; tick.toMSecsSinceEpoch() <= toMs; tick = step >= kDayMs ? tick.addDays(step / kDayMs) : tick.addMSecs(step))
        ticks.at.push_back(double(tick.toMSecsSinceEpoch()));
    return ticks;
}

struct ReportChart
{
    QString title;
    const std::vector<QPointF> *line;
    const QuantityStatistics *values;
    LimitPair limits;
    QColor colour;
    QString emptyText = QStringLiteral("No readings in this range");
};

void drawChart(ReportPages &pages, const ReportChart &chart, double fromMs, double toMs)
{
    QPainter &p = pages.painter();
    const QFont titleFont = reportFont(10, true), labelFont = reportFont(7);
    const QFontMetricsF labels(labelFont, p.device());
    // The limit lines' legend, on the title's line at the right.
    double legendRight = pages.width();
    const double legendY = pages.y + pages.lineHeight(titleFont) / 2;
    p.setFont(labelFont);
    for (const auto &[name, value, colour] :
         {std::tuple{QStringLiteral("Low limit "), chart.limits.low, QColor(Qt::blue)},
          std::tuple{QStringLiteral("High limit "), chart.limits.high, QColor(Qt::red)}}) {
        if (!value)
            continue;
        const QString text = name + DataLog::numberText(*value);
        const double w = labels.horizontalAdvance(text);
        p.setPen(Qt::black);
        p.drawText(QRectF(legendRight - w, legendY - labels.height() / 2, w + 1, labels.height()), Qt::AlignLeft, text);
        p.setPen(QPen(colour, pages.mm(0.3), Qt::DashLine));
        p.drawLine(QPointF(legendRight - w - pages.mm(9), legendY), QPointF(legendRight - w - pages.mm(1.5), legendY));
        legendRight -= w + pages.mm(14);
    }
    pages.line(chart.title, titleFont);
    const QRectF plot(pages.mm(14), pages.y + pages.mm(2), pages.width() - pages.mm(16),
                      pages.mm(kChartHeightMm) - labels.height() * 2);

    // Around the limits and the values; one alone, given room.
    std::vector<double> shown;
    for (const std::optional<double> &limit : {chart.limits.low, chart.limits.high})
        if (limit)
            shown.push_back(*limit);
    if (chart.values->count) {
        shown.push_back(chart.values->minimum);
        shown.push_back(chart.values->maximum);
    }
    double low = shown.empty() ? 0 : *std::min_element(shown.begin(), shown.end());
    double high = shown.empty() ? 10 : *std::max_element(shown.begin(), shown.end());
    low = std::floor(low) - 1;
    high = std::ceil(high) + 1;
    const auto x = [&](double ms) { return plot.left() + (ms - fromMs) / (toMs - fromMs) * plot.width(); };
    const auto y = [&](double v) { return plot.bottom() - (v - low) / (high - low) * plot.height(); };

    p.setFont(labelFont);
    p.setPen(QPen(QColor(220, 220, 220), pages.mm(0.15)));
    const double valueStep = niceStep(high - low, 8);
    std::vector<double> valueTicks;
    for (double v = std::ceil(low / valueStep) * valueStep; v <= high; v += valueStep)
        valueTicks.push_back(v);
    const TimeTicks ticks = timeTicks(fromMs, toMs, 6);
    for (double v : valueTicks)
        p.drawLine(QPointF(plot.left(), y(v)), QPointF(plot.right(), y(v)));
    for (double t : ticks.at)
        p.drawLine(QPointF(x(t), plot.top()), QPointF(x(t), plot.bottom()));
    p.setPen(Qt::black);
    for (double v : valueTicks)
        p.drawText(QRectF(0, y(v) - labels.height() / 2, plot.left() - pages.mm(1.5), labels.height()),
                   Qt::AlignRight | Qt::AlignVCenter, DataLog::numberText(v));
    for (double t : ticks.at) {
        const QString text = QDateTime::fromMSecsSinceEpoch(qint64(t)).toString(ticks.format);
        const double w = labels.horizontalAdvance(text);
        const double left = std::clamp(x(t) - w / 2, plot.left() - pages.mm(10), plot.right() - w);
        p.drawText(QRectF(left, plot.bottom() + pages.mm(1), w + 1, labels.height()), Qt::AlignLeft, text);
    }

    p.save();
    p.setClipRect(plot);
    const auto limitLine = [&](const std::optional<double> &value, const QColor &colour) {
        if (!value)
            return;
        p.setPen(QPen(colour, pages.mm(0.3), Qt::DashLine));
        p.drawLine(QPointF(plot.left(), y(*value)), QPointF(plot.right(), y(*value)));
    };
    limitLine(chart.limits.high, Qt::red);
    limitLine(chart.limits.low, Qt::blue);
    // One polyline per run between gaps; a lone reading as a dot.
    p.setPen(QPen(chart.colour, pages.mm(0.35)));
    QPolygonF polyline;
    const auto drawRun = [&] {
        if (polyline.size() == 1)
            p.drawEllipse(polyline.front(), pages.mm(0.6), pages.mm(0.6));
        else if (polyline.size() > 1)
            p.drawPolyline(polyline);
        polyline.clear();
    };
    for (const QPointF &point : *chart.line) {
        if (std::isnan(point.y()))
            drawRun();
        else
            polyline.append(QPointF(x(point.x()), y(point.y())));
    }
    drawRun();
    p.restore();
    p.setPen(QPen(Qt::black, pages.mm(0.2)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    if (!chart.values->count) {
        p.setFont(reportFont(10));
        p.drawText(plot, Qt::AlignCenter, chart.emptyText);
    }
    pages.y = plot.bottom() + labels.height() * 2 + pages.mm(3);
}

// A figure of a quantity, or none without its readings.
QString figureText(const QuantityStatistics &values, double number)
{
    return values.count ? twoDecimals(number) : kNone;
}

QString notMonitoredText(const std::vector<RangeGap> &gaps)
{
    if (gaps.empty())
        return QStringLiteral("Not monitored: never");
    qint64 total = 0;
    for (const RangeGap &gap : gaps)
        total += gap.lengthMs;
    return QStringLiteral("Not monitored: %1 in %2 %3 (listed after the table)")
        .arg(duration(total))
        .arg(gaps.size())
        .arg(gaps.size() == 1 ? QStringLiteral("span") : QStringLiteral("spans"));
}

QString periodLabel(const PeriodStatistics &period)
{
    const QString day = period.date.toString(QStringLiteral("yyyy/MM/dd"));
    return period.hour < 0 ? day : day + QStringLiteral(" %1:00").arg(period.hour, 2, 10, QLatin1Char('0'));
}

// Right edges of the columns of the figures and the period table.
const std::vector<double> kFigureColumns = {70, 115, 160};
const std::vector<double> kPeriodColumns = {36, 56, 76, 96, 116, 136, 156, 176};

void paintFirstPage(ReportPages &pages, const RangeReport &report)
{
    const RangeStatistics &s = report.statistics;
    const QFont text = reportFont(10), bold = reportFont(10, true);
    pages.line(QStringLiteral("Range report"), reportFont(16, true));
    pages.y += pages.mm(2);
    pages.line(QStringLiteral("Tag: %1 [%2]").arg(report.tagName, report.uid), text);
    pages.line(QStringLiteral("Range: ") + rangeCaption(QString(), report.request).trimmed(), text);
    pages.line(QStringLiteral("Limits: ")
                   + limitsText(QStringLiteral("temperature"), report.temperatureLimits, QStringLiteral("°C"))
                   + QStringLiteral(", ")
                   + limitsText(QStringLiteral("humidity"), report.humidityLimits, QStringLiteral("%RH")),
               text);
    pages.line(QStringLiteral("Readings: %1").arg(s.rows()), text);
    if (s.noHumiditySensor())
        pages.line(QStringLiteral("Humidity: no humidity sensor"), text);
    pages.line(notMonitoredText(s.gaps), text);
    pages.y += pages.mm(3);

    const auto value = figureText;
    const std::optional<double> kinetic = s.meanKineticTemperature();
    pages.row({QString(), QStringLiteral("Temperature (°C)"), QStringLiteral("Humidity (%RH)")}, kFigureColumns, bold);
    pages.rule();
    pages.row(
        {QStringLiteral("Minimum"), value(s.temperature, s.temperature.minimum), value(s.humidity, s.humidity.minimum)},
        kFigureColumns, text);
    pages.row(
        {QStringLiteral("Maximum"), value(s.temperature, s.temperature.maximum), value(s.humidity, s.humidity.maximum)},
        kFigureColumns, text);
    pages.row(
        {QStringLiteral("Mean"), value(s.temperature, s.temperature.mean()), value(s.humidity, s.humidity.mean())},
        kFigureColumns, text);
    pages.row({QStringLiteral("Mean kinetic temperature"), kinetic ? twoDecimals(*kinetic) : kNone, kNone},
              kFigureColumns, text);
    pages.row({QStringLiteral("Time above high limit"), duration(s.temperatureTimes.aboveHighMs),
               duration(s.humidityTimes.aboveHighMs)},
              kFigureColumns, text);
    pages.row({QStringLiteral("Time below low limit"), duration(s.temperatureTimes.belowLowMs),
               duration(s.humidityTimes.belowLowMs)},
              kFigureColumns, text);
    pages.line(QStringLiteral("Times in hours:minutes:seconds; each reading counts until the next one, "
                              "but not across a span not monitored."),
               reportFont(7));
    pages.line(QStringLiteral("Mean kinetic temperature with an activation energy of 83.144 kJ/mol."), reportFont(7));
    pages.y += pages.mm(4);

    drawChart(pages,
              {QStringLiteral("Temperature (°C)"), &s.temperatureLine, &s.temperature, report.temperatureLimits,
               QColor(0, 110, 0)},
              s.spanStartMs, s.spanEndMs);
    ReportChart humidity{QStringLiteral("Humidity (%RH)"), &s.humidityLine, &s.humidity, report.humidityLimits,
                         QColor(120, 0, 140)};
    if (s.noHumiditySensor())
        humidity.emptyText = QStringLiteral("No humidity sensor");
    drawChart(pages, humidity, s.spanStartMs, s.spanEndMs);
}

QStringList periodHeader(bool daily)
{
    return {daily ? QStringLiteral("Day") : QStringLiteral("Hour"),
            QStringLiteral("Readings"),
            QStringLiteral("T min"),
            QStringLiteral("T mean"),
            QStringLiteral("T max"),
            QStringLiteral("H min"),
            QStringLiteral("H mean"),
            QStringLiteral("H max")};
}

QStringList periodRow(const PeriodStatistics &period)
{
    const QuantityStatistics &t = period.temperature, &h = period.humidity;
    const auto value = figureText;
    return {periodLabel(period), QString::number(t.count), value(t, t.minimum), value(t, t.mean()),
            value(t, t.maximum), value(h, h.minimum),      value(h, h.mean()),  value(h, h.maximum)};
}

const std::vector<double> kGapColumns = {50, 80};

QStringList gapRow(const RangeGap &gap)
{
    return {QDateTime::fromMSecsSinceEpoch(gap.startMs).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")),
            duration(gap.lengthMs)};
}

} // namespace

bool paintRangeReport(QPainter &painter, QPagedPaintDevice &device, const RangeReport &report)
{
    const RangeStatistics &s = report.statistics;
    const QString title = s.daily ? QStringLiteral("Minimum, mean and maximum per day")
                                  : QStringLiteral("Minimum, mean and maximum per hour");
    const QFont text = reportFont(9), bold = reportFont(9, true), heading = reportFont(12, true);

    // Rows per table page, from the same measures the pages are painted with.
    ReportPages measure(painter, device, 1);
    const double tableTop =
        measure.lineHeight(heading) + measure.lineHeight(reportFont(8)) + measure.lineHeight(bold) + measure.mm(1);
    const qsizetype perPage =
        std::max<qsizetype>(1, qsizetype((measure.bottom() - tableTop) / measure.lineHeight(text)));
    const qsizetype periods = qsizetype(s.periods.size()), gaps = qsizetype(s.gaps.size());
    const int pageCount = 1 + int((periods + perPage - 1) / perPage) + int((gaps + perPage - 1) / perPage);

    ReportPages pages(painter, device, pageCount);
    painter.setPen(Qt::black);
    paintFirstPage(pages, report);
    for (qsizetype first = 0; first < periods; first += perPage) {
        if (!pages.nextPage())
            return false;
        pages.line(title, heading);
        pages.line(QStringLiteral("%1 [%2], temperature in °C, humidity in %RH").arg(report.tagName, report.uid),
                   reportFont(8));
        pages.row(periodHeader(s.daily), kPeriodColumns, bold);
        pages.rule();
        for (qsizetype i = first; i < std::min(periods, first + perPage); ++i)
            pages.row(periodRow(s.periods[size_t(i)]), kPeriodColumns, text);
    }
    for (qsizetype first = 0; first < gaps; first += perPage) {
        if (!pages.nextPage())
            return false;
        pages.line(QStringLiteral("Not monitored: spans without a reading"), heading);
        pages.line(QStringLiteral("%1 [%2], each span from the last reading before it").arg(report.tagName, report.uid),
                   reportFont(8));
        pages.row({QStringLiteral("From"), QStringLiteral("Length")}, kGapColumns, bold);
        pages.rule();
        for (qsizetype i = first; i < std::min(gaps, first + perPage); ++i)
            pages.row(gapRow(s.gaps[size_t(i)]), kGapColumns, text);
    }
    pages.footer();
    return true;
}

bool writeRangeReportPdf(const RangeReport &report, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(reportLayout());
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Range report %1 [%2]").arg(report.tagName, report.uid));
        writer.setCreator(QStringLiteral("Plova Temperature"));
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        const bool painted = paintRangeReport(painter, writer, report);
        if (!painter.end() || !painted)
            return false;
    }
    return file.commit();
}

bool printRangeReport(const RangeReport &report, QPrinter &printer)
{
    // The printer is shared with chart printing, which keeps its own page.
    const QPageLayout oldLayout = printer.pageLayout();
    printer.setPageLayout(reportLayout());
    printer.setDocName(QStringLiteral("Range report %1 [%2]").arg(report.tagName, report.uid));
    QPainter painter;
    bool printed = painter.begin(&printer);
    if (printed) {
        printed = paintRangeReport(painter, printer, report);
        printed = painter.end() && printed;
        if (!printed)
            printer.abort();
    }
    printer.setPageLayout(oldLayout);
    return printed;
}

} // namespace plova
