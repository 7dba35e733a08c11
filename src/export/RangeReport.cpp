/*
 * Lays out a multi-page A4 range report for one tag, painted with a QPainter onto a PDF writer or
 * a printer. paintRangeReport paints the first page (summary lines, a figures table and two
 * charts). It then runs paintFollowingPages twice, first as a dry run to count the pages and then
 * for real, so every footer can say "Page n of m". ReportPages holds the state shared along that
 * walk: the painter, the page number and the y position in device pixels, and it converts
 * millimetres to pixels. Tables go through paintTable, which repeats their headings on each new
 * page.
 */
#include "export/RangeReport.h"

#include "datalog/DataLog.h"
#include "platform/VisibleText.h"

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
// Low enough that a report of an empty range, imprint and all, fits on its
// first page.
constexpr double kChartHeightMm = 52;
constexpr qint64 kMinuteMs = 60000, kHourMs = 3600000, kDayMs = 86400000;
const QString kNone = QStringLiteral("-");
const QString kDateTimeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");

QPageLayout reportLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

QFont reportFont(double points, bool bold = false)
{
    // DejaVu Sans is requested by name; the style hint lets Qt fall back to another sans-serif
    // font where that one is missing.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // No ligatures: a hash or a path copied from the report reads as printed.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Two decimals with a point whatever the locale, ties to even as the
// readings themselves are formatted.
QString twoDecimals(double value)
{
    // 400 characters hold any double in fixed notation with two decimals: at most 309 integer
    // digits, a sign, a point and two decimals. For example, 21.456 gives "21.46".
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return QString::fromLatin1(text, int(result.ptr - text));
}

// Hours (as many as there are), minutes and seconds.
QString duration(qint64 ms)
{
    // Rounds to the nearest second before splitting: 3599500 ms gives 3600 s, shown as "1:00:00".
    // Hours are not wrapped into days, so 90061000 ms gives "25:01:01".
    const qint64 seconds = (ms + 500) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString limitsText(const QString &quantity, const LimitPair &limits, const QString &unit)
{
    // Both limits give "<quantity> <low> to <high> <unit>"; a single limit reads "at least" or "at
    // most"; no limit reads "not watched".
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
    // Tries 1, 2, 5, 10, 20, 50 and so on, returning the first step that needs at most `ticks`
    // steps: a span of 13 with 8 ticks gives 2 (6.5 steps), and a span of 100 gives 20.
    for (double decade = 1;; decade *= 10)
        for (double factor : {1.0, 2.0, 5.0})
            if (span / (factor * decade) <= ticks)
                return factor * decade;
}

// A page of the report being painted: sizes in millimetres, the position
// of the next line, and the page footer. A dry run paints nothing and
// only counts the pages the same steps take.
class ReportPages
{
public:
    enum class Mode { Paint, DryRun };

    // Pixels per millimetre come from the device's vertical logical dpi: 300 dpi gives about
    // 11.81. y is measured in device pixels from the top of the page's painting area.
    ReportPages(QPainter &painter, QPagedPaintDevice &device, Mode mode = Mode::Paint)
        : m_painter(painter),
          m_device(device),
          m_pxPerMm(device.logicalDpiY() / 25.4),
          m_painting(mode == Mode::Paint)
    {
    }

    // A dry run from where this one stands.
    ReportPages dryRun() const
    {
        ReportPages copy(m_painter, m_device, Mode::DryRun);
        copy.y = y;
        copy.m_page = m_page;
        return copy;
    }

    double mm(double millimetres) const { return millimetres * m_pxPerMm; }
    double width() const { return m_device.width(); }
    // Two footer-font lines stay free at the foot of each page, for the page footer.
    double bottom() const { return m_device.height() - lineHeight(reportFont(8)) * 2; }
    // Lines are spaced at 1.25 times the font height measured on this device, so the dry run and
    // the painting agree.
    double lineHeight(const QFont &font) const { return QFontMetricsF(font, &m_device).height() * 1.25; }
    bool fits(double height) const { return y + height <= bottom(); }
    int page() const { return m_page; }
    void setPageCount(int pageCount) { m_pageCount = pageCount; }
    double y = 0;

    // Writes `text` at the next line in `font`, `indentMm` from the left.
    void line(const QString &text, const QFont &font, double indentMm = 0)
    {
        if (m_painting) {
            m_painter.setFont(font);
            m_painter.setPen(Qt::black);
            m_painter.drawText(QRectF(mm(indentMm), y, width() - mm(indentMm), lineHeight(font)),
                               Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        // y advances in a dry run too; this is how the dry run follows the real layout.
        y += lineHeight(font);
    }

    // `text` broken at its spaces into lines as wide as the page less
    // `indentMm`; a word longer than a line (a path) is cut where the line
    // ends, and no other.
    QStringList wrapped(const QString &text, const QFont &font, double indentMm = 0) const
    {
        const QFontMetricsF metrics(font, &m_device);
        const double room = width() - mm(indentMm);
        QStringList lines;
        QString line;
        for (QString word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (metrics.horizontalAdvance(joined) <= room) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            // A word too wide even for a line of its own is cut character by character. Each piece
            // keeps at least one character, so even a character wider than the room cannot stall
            // the loop. The last piece stays open and may take the following words.
            while (metrics.horizontalAdvance(word) > room) {
                qsizetype fit = 0;
                for (double used = 0; fit < word.size() && used + metrics.horizontalAdvance(word[fit]) <= room; ++fit)
                    used += metrics.horizontalAdvance(word[fit]);
                fit = std::max<qsizetype>(fit, 1);
                lines << word.left(fit);
                word = word.mid(fit);
            }
            line = word;
        }
        // Empty text still gives one empty line, so callers always receive at least one line.
        if (!line.isEmpty() || lines.isEmpty())
            lines << line;
        return lines;
    }

    // Writes one row of cells at the next line; each cell ends at its
    // column's right edge, given in millimetres from the left. The first
    // `leftAligned` cells are aligned left, the others right.
    void row(const QStringList &cells, const std::vector<double> &rightEdgesMm, const QFont &font, int leftAligned = 1)
    {
        if (m_painting) {
            m_painter.setFont(font);
            m_painter.setPen(Qt::black);
            double left = 0;
            // Each cell spans from the previous cell's right edge (0 for the first) to its own, so
            // rightEdgesMm needs an entry for every cell.
            for (int i = 0; i < cells.size(); ++i) {
                const double right = mm(rightEdgesMm[size_t(i)]);
                m_painter.drawText(QRectF(left, y, right - left, lineHeight(font)),
                                   (i < leftAligned ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, cells[i]);
                left = right;
            }
        }
        y += lineHeight(font);
    }

    // A rule across the page, or from `fromMm` to `toMm`, at the next line.
    void rule(double fromMm = 0, double toMm = -1)
    {
        if (m_painting) {
            m_painter.setPen(QPen(Qt::black, mm(0.2)));
            m_painter.drawLine(QPointF(mm(fromMm), y), QPointF(toMm < 0 ? width() : mm(toMm), y));
        }
        // A rule takes 1 mm of height, whether painted or not.
        y += mm(1);
    }

    bool nextPage()
    {
        // The footer goes on the page being left, before the counter moves. A dry run never asks
        // the device for a new page, so it cannot fail here.
        footer();
        ++m_page;
        y = 0;
        return !m_painting || m_device.newPage();
    }

    void footer()
    {
        if (!m_painting)
            return;
        const QFont font = reportFont(8);
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        // The footer is drawn in the last line of the page area, inside the room that bottom()
        // keeps free.
        m_painter.drawText(QRectF(0, m_device.height() - lineHeight(font), width(), lineHeight(font)),
                           Qt::AlignRight | Qt::AlignVCenter,
                           QStringLiteral("Page %1 of %2").arg(m_page).arg(m_pageCount));
    }

    QPainter &painter() { return m_painter; }

private:
    QPainter &m_painter;
    QPagedPaintDevice &m_device;
    double m_pxPerMm;
    bool m_painting;
    int m_page = 1;
    int m_pageCount = 1;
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
    // Picks the smallest step giving at most `most` ticks, and falls back to the last step in the
    // list. A 4-hour span with 6 ticks passes over 1, 5, 15 and 30 minutes (240, 48, 16 and 8
    // ticks) and takes 1 hour (4 ticks).
    qint64 step = steps[std::size(steps) - 1];
    for (qint64 s : steps)
        if (span / double(s) <= most) {
            step = s;
            break;
        }
    TimeTicks ticks;
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(qint64(fromMs));
    const bool oneDay = from.date() == QDateTime::fromMSecsSinceEpoch(qint64(toMs)).date();
    // Labels show only the time when both ends fall on one local day, only the date for steps of a
    // day or more, and both otherwise.
    ticks.format = oneDay           ? QStringLiteral("hh:mm")
                   : step >= kDayMs ? QStringLiteral("yyyy/MM/dd")
                                    : QStringLiteral("MM/dd hh:mm");
    // Ticks start at local midnight of the first day and step forward to the first one not before
    // fromMs, so they sit on whole minutes, hours or days. Day steps use addDays, so a day with a
    // daylight-saving change still lands on midnight.
    QDateTime tick(from.date(), QTime(0, 0));
    while (tick.toMSecsSinceEpoch() < fromMs)
        tick = step >= kDayMs ? tick.addDays(step / kDayMs) : tick.addMSecs(step);
    for (; tick.toMSecsSinceEpoch() <= toMs; tick = step >= kDayMs ? tick.addDays(step / kDayMs) : tick.addMSecs(step))
        ticks.at.push_back(double(tick.toMSecsSinceEpoch()));
    return ticks;
}

// A quantity's limits from `fromMs` on, until the next step.
struct LimitStep
{
    double fromMs;
    LimitPair limits;
};

// `quantity` picks temperature or humidity from each period, e.g. &LimitPeriod::temperature.
std::vector<LimitStep> limitSteps(const LimitPeriods &periods, LimitPair LimitPeriod::*quantity)
{
    std::vector<LimitStep> steps;
    for (const LimitPeriod &period : periods)
        steps.push_back({double(period.fromMs), period.*quantity});
    return steps;
}

struct ReportChart
{
    QString title;
    // Points are (milliseconds, value), and a NaN value marks a gap in the line, as drawChart
    // reads them.
    const std::vector<QPointF> *line;
    const QuantityStatistics *values;
    std::vector<LimitStep> limits;
    QColor colour;
    QString emptyText = QStringLiteral("No readings in this range");
};

// The legend of one side's limit line: with its value while it holds over
// the whole range; none when the side is never set.
std::optional<QString> limitLegend(const QString &name, const std::vector<LimitStep> &steps,
                                   std::optional<double> LimitPair::*side)
{
    const auto set = [&](const LimitStep &step) { return (step.limits.*side).has_value(); };
    // When there are no steps, or this side is never set, there is no legend, and front() below is
    // never reached.
    if (std::none_of(steps.begin(), steps.end(), set))
        return std::nullopt;
    const std::optional<double> first = steps.front().limits.*side;
    // The side counts as constant only if every step equals the first. A side set in some periods
    // and unset in others compares unequal, so its legend reads "per period".
    const bool constant =
        std::all_of(steps.begin(), steps.end(), [&](const LimitStep &step) { return step.limits.*side == first; });
    return constant ? name + QLatin1Char(' ') + DataLog::numberText(*first) : name + QStringLiteral(" per period");
}

void drawChart(ReportPages &pages, const ReportChart &chart, double fromMs, double toMs)
{
    QPainter &p = pages.painter();
    const QFont titleFont = reportFont(10, true), labelFont = reportFont(7);
    const QFontMetricsF labels(labelFont, p.device());
    // The limit lines' legend, on the title's line at the right.
    double legendRight = pages.width();
    const double legendY = pages.y + pages.lineHeight(titleFont) / 2;
    p.setFont(labelFont);
    // Legends run from right to left: the low limit's at the right edge, then the high limit's 14
    // mm plus the text width further left. Each has a dashed sample of its line before the text.
    for (const auto &[name, side, colour] :
         {std::tuple{QStringLiteral("Low limit"), &LimitPair::low, QColor(Qt::blue)},
          std::tuple{QStringLiteral("High limit"), &LimitPair::high, QColor(Qt::red)}}) {
        const std::optional<QString> legend = limitLegend(name, chart.limits, side);
        if (!legend)
            continue;
        const QString &text = *legend;
        const double w = labels.horizontalAdvance(text);
        p.setPen(Qt::black);
        p.drawText(QRectF(legendRight - w, legendY - labels.height() / 2, w + 1, labels.height()), Qt::AlignLeft, text);
        p.setPen(QPen(colour, pages.mm(0.3), Qt::DashLine));
        p.drawLine(QPointF(legendRight - w - pages.mm(9), legendY), QPointF(legendRight - w - pages.mm(1.5), legendY));
        legendRight -= w + pages.mm(14);
    }
    pages.line(chart.title, titleFont);
    // Leaves 14 mm at the left for the value labels and, below the plot, room for two lines of
    // time labels.
    const QRectF plot(pages.mm(14), pages.y + pages.mm(2), pages.width() - pages.mm(16),
                      pages.mm(kChartHeightMm) - labels.height() * 2);

    // Around the limits and the values; one alone, given room.
    std::vector<double> shown;
    for (const LimitStep &step : chart.limits)
        for (const std::optional<double> &limit : {step.limits.low, step.limits.high})
            if (limit)
                shown.push_back(*limit);
    if (chart.values->count) {
        shown.push_back(chart.values->minimum);
        shown.push_back(chart.values->maximum);
    }
    double low = shown.empty() ? 0 : *std::min_element(shown.begin(), shown.end());
    double high = shown.empty() ? 10 : *std::max_element(shown.begin(), shown.end());
    // Widens the range to whole numbers with one unit of room on each side. Limits 2 and 8 with
    // readings from 3.4 to 7.9 give 1 to 9; a single value 5 gives 4 to 6; no values at all give
    // -1 to 11. So high always ends above low.
    low = std::floor(low) - 1;
    high = std::ceil(high) + 1;
    const auto x = [&](double ms) { return plot.left() + (ms - fromMs) / (toMs - fromMs) * plot.width(); };
    const auto y = [&](double v) { return plot.bottom() - (v - low) / (high - low) * plot.height(); };

    p.setFont(labelFont);
    p.setPen(QPen(QColor(220, 220, 220), pages.mm(0.15)));
    const double valueStep = niceStep(high - low, 8);
    std::vector<double> valueTicks;
    // Value ticks fall on multiples of the step inside the range: low 1 and high 9 (span 8) give
    // step 1 and ticks 1 to 9.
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
        // Each time label is centred on its tick, but kept inside the plot's right edge and no
        // more than 10 mm past its left edge.
        const double left = std::clamp(x(t) - w / 2, plot.left() - pages.mm(10), plot.right() - w);
        p.drawText(QRectF(left, plot.bottom() + pages.mm(1), w + 1, labels.height()), Qt::AlignLeft, text);
    }

    p.save();
    // The limit and reading lines are clipped to the plot; restore() below lifts the clip before
    // the frame is drawn.
    p.setClipRect(plot);
    // Each limit as steps, from period to period; broken where it is unset.
    const auto limitLine = [&](std::optional<double> LimitPair::*side, const QColor &colour) {
        p.setPen(QPen(colour, pages.mm(0.3), Qt::DashLine));
        QPolygonF steps;
        const auto drawSteps = [&] {
            if (steps.size() > 1)
                p.drawPolyline(steps);
            steps.clear();
        };
        for (size_t i = 0; i < chart.limits.size(); ++i) {
            const std::optional<double> &value = chart.limits[i].limits.*side;
            if (!value) {
                drawSteps();
                continue;
            }
            // Each period draws from its start, moved up to the range start, to the next period's
            // start or the range end. Consecutive set periods join into one polyline, so a change
            // of limit shows as a vertical step.
            const double from = std::max(chart.limits[i].fromMs, fromMs);
            const double to = i + 1 < chart.limits.size() ? chart.limits[i + 1].fromMs : toMs;
            steps << QPointF(x(from), y(*value)) << QPointF(x(to), y(*value));
        }
        drawSteps();
    };
    limitLine(&LimitPair::high, Qt::red);
    limitLine(&LimitPair::low, Qt::blue);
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
    // A NaN value ends the current run, so no line is drawn across a gap.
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
    // The next line goes below the time labels, with 3 mm to spare.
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
    // For example, gaps of 30 and 90 minutes give "Not monitored: 2:00:00 in 2 spans (listed after
    // the table)".
    return QStringLiteral("Not monitored: %1 in %2 %3 (listed after the table)")
        .arg(duration(total))
        .arg(gaps.size())
        .arg(gaps.size() == 1 ? QStringLiteral("span") : QStringLiteral("spans"));
}

QString periodLabel(const PeriodStatistics &period)
{
    const QString day = period.date.toString(QStringLiteral("yyyy/MM/dd"));
    // A negative hour marks a daily period, labelled by its date only; otherwise hour 7, for
    // example, adds " 07:00" after the date.
    return period.hour < 0 ? day : day + QStringLiteral(" %1:00").arg(period.hour, 2, 10, QLatin1Char('0'));
}

// Right edges of the columns of the figures and the period table.
const std::vector<double> kFigureColumns = {70, 115, 160};
const std::vector<double> kPeriodColumns = {36, 56, 76, 96, 116, 136, 156, 176};

QString timeText(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString(kDateTimeFormat); }

QString limitsLine(const LimitPeriods &periods)
{
    // More than one period points the reader to the limits table. Otherwise the single period's
    // limits are written out, so `periods` must hold at least one entry.
    if (periods.size() > 1)
        return QStringLiteral("Limits: changed within the range, %1 periods (listed further on)").arg(periods.size());
    return QStringLiteral("Limits: ")
           + limitsText(QStringLiteral("temperature"), periods.front().temperature, QStringLiteral("°C"))
           + QStringLiteral(", ")
           + limitsText(QStringLiteral("humidity"), periods.front().humidity, QStringLiteral("%RH"));
}

// Where the limits of the range's start come from, unless the journal
// tells them.
std::optional<QString> setNowText(const RangeReport &report)
{
    const std::optional<qint64> recordedFrom = report.limitsRecordedFromMs();
    if (!recordedFrom)
        return QStringLiteral("Limits are those set now: no record of them in the journal.");
    // When the journal's record starts after the range start, the limits before that moment come
    // from the current settings. For example, a range from 08:00 with the first record at 10:00
    // gets the note about limits before 10:00.
    if (*recordedFrom > rangeSpan(report.request).startMs)
        return QStringLiteral("Limits before %1 are those set now: no record of them in the journal.")
            .arg(timeText(*recordedFrom));
    return std::nullopt;
}

void paintFirstPage(ReportPages &pages, const RangeReport &report, const LimitPeriods &limits)
{
    const RangeStatistics &s = report.statistics;
    const QFont text = reportFont(10), bold = reportFont(10, true);
    pages.line(QStringLiteral("Range report"), reportFont(16, true));
    pages.y += pages.mm(2);
    pages.line(QStringLiteral("Tag: %1 [%2]").arg(report.tagName, report.uid), text);
    pages.line(QStringLiteral("Range: ") + rangeCaption(QString(), report.request).trimmed(), text);
    pages.line(limitsLine(limits), text);
    if (const std::optional<QString> setNow = setNowText(report))
        pages.line(*setNow, text);
    pages.line(QStringLiteral("Readings: %1").arg(s.rows()), text);
    if (s.noHumiditySensor())
        pages.line(QStringLiteral("Humidity: no humidity sensor"), text);
    pages.line(notMonitoredText(s.gaps), text);
    pages.line(report.events.isEmpty()
                   ? QStringLiteral("Alarm events: none in this range")
                   : QStringLiteral("Alarm events: %1 (listed further on)").arg(report.events.size()),
               text);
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
    // Mean kinetic temperature has no humidity counterpart, so its humidity cell is always "-".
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

    // Both charts span spanStartMs to spanEndMs, so their time axes line up one above the other.
    drawChart(pages,
              {QStringLiteral("Temperature (°C)"), &s.temperatureLine, &s.temperature,
               limitSteps(limits, &LimitPeriod::temperature), QColor(0, 110, 0)},
              s.spanStartMs, s.spanEndMs);
    ReportChart humidity{QStringLiteral("Humidity (%RH)"), &s.humidityLine, &s.humidity,
                         limitSteps(limits, &LimitPeriod::humidity), QColor(120, 0, 140)};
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

QStringList gapRow(const RangeGap &gap) { return {timeText(gap.startMs), duration(gap.lengthMs)}; }

// A table of the report: a heading and a line under it, the column titles,
// and rows, each with lines of notes under it kept on its page.
struct ReportTable
{
    struct Row
    {
        QStringList cells;
        QStringList notes = {};
    };

    QString heading, subheading;
    QStringList header;
    std::vector<double> columns;
    int leftAligned = 1;
    std::vector<Row> rows;
};

QFont tableFont() { return reportFont(9); }
constexpr double kNoteIndentMm = 38;
constexpr double kSectionGapMm = 5;

// Paints `table` from a new page, or below what the page holds when
// `flowing` and its start fits there; the heading and titles come again
// on every page it takes.
bool paintTable(ReportPages &pages, const ReportTable &table, bool flowing)
{
    const QFont bold = reportFont(9, true), heading = reportFont(12, true), small = reportFont(8);
    // The height that head() takes: the heading, subheading and column-title lines plus the 1 mm
    // rule.
    const double headHeight =
        pages.lineHeight(heading) + pages.lineHeight(small) + pages.lineHeight(bold) + pages.mm(1);
    const auto rowHeight = [&](const ReportTable::Row &row) {
        return pages.lineHeight(tableFont()) * double(1 + row.notes.size());
    };
    const auto head = [&] {
        pages.line(table.heading, heading);
        pages.line(table.subheading, small);
        pages.row(table.header, table.columns, bold, table.leftAligned);
        pages.rule();
    };
    // A new page unless `height` fits on this one.
    const auto room = [&](double height) {
        if (pages.fits(height))
            return true;
        if (!pages.nextPage())
            return false;
        head();
        return true;
    };
    // A flowing table is set 5 mm below what precedes it, and starts a new page only when its head
    // and first row do not fit. A table that is not flowing always starts a new page.
    if (flowing)
        pages.y += pages.mm(kSectionGapMm);
    const double firstRow = table.rows.empty() ? 0 : rowHeight(table.rows.front());
    if ((!flowing || !pages.fits(headHeight + firstRow)) && !pages.nextPage())
        return false;
    head();
    // The room a fresh page offers rows once the head is repeated, since y restarts at 0 on each
    // page.
    const double pageRoom = pages.bottom() - headHeight;
    // Asking for no more than pageRoom keeps a row whose notes exceed a page from demanding new
    // pages without end. Such a row starts on a fresh page, and its notes then break one by one
    // through the check below.
    for (const ReportTable::Row &row : table.rows) {
        // A row stays with its notes, unless they take more than a page.
        if (!room(std::min(rowHeight(row), pageRoom)))
            return false;
        pages.row(row.cells, table.columns, tableFont(), table.leftAligned);
        for (const QString &note : row.notes) {
            if (!room(pages.lineHeight(tableFont())))
                return false;
            pages.line(note, tableFont(), kNoteIndentMm);
        }
    }
    return true;
}

QString limitCell(const std::optional<double> &limit) { return limit ? DataLog::numberText(*limit) : kNone; }

ReportTable limitPeriodsTable(const RangeReport &report, const LimitPeriods &periods)
{
    ReportTable table{QStringLiteral("Limits in force"),
                      QStringLiteral("%1 [%2], temperature in °C, humidity in %RH; each period until the next")
                          .arg(report.tagName, report.uid),
                      {QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("T low"), QStringLiteral("T high"),
                       QStringLiteral("H low"), QStringLiteral("H high")},
                      {40, 80, 105, 130, 155, 180},
                      2,
                      {}};
    const qint64 endMs = rangeSpan(report.request).endMs;
    for (size_t i = 0; i < periods.size(); ++i) {
        const LimitPeriod &period = periods[i];
        // Each period ends where the next one begins, and the last ends with the range.
        table.rows.push_back(
            {{timeText(period.fromMs), timeText(i + 1 < periods.size() ? periods[i + 1].fromMs : endMs),
              limitCell(period.temperature.low), limitCell(period.temperature.high), limitCell(period.humidity.low),
              limitCell(period.humidity.high)}});
    }
    return table;
}

QString quantityAndBound(const AlarmEvent &event)
{
    QStringList parts;
    if (event.quantity != AlarmQuantity::None)
        parts << alarmQuantityText(event.quantity);
    if (event.bound != AlarmBound::None)
        parts << alarmBoundText(event.bound);
    // The result is empty when neither a quantity nor a bound is set.
    return parts.join(QLatin1Char(' '));
}

QString numberCell(const std::optional<double> &number) { return number ? DataLog::numberText(*number) : QString(); }

ReportTable eventsTable(const ReportPages &pages, const RangeReport &report)
{
    // The time column ends at kNoteIndentMm, so the notes wrap in a column that starts under the
    // event column. The first three columns are aligned left.
    ReportTable table{
        QStringLiteral("Alarm events"),
        QStringLiteral("%1 [%2] and the reader link, oldest first; a detail and a comment under their event")
            .arg(report.tagName, report.uid),
        {QStringLiteral("Time"), QStringLiteral("Event"), QStringLiteral("Quantity, bound"), QStringLiteral("Value"),
         QStringLiteral("Limit"), QStringLiteral("Operator")},
        {kNoteIndentMm, 70, 108, 126, 144, 180},
        3,
        {}};
    for (const AlarmEvent &event : report.events) {
        ReportTable::Row row{{timeText(event.time.toMSecsSinceEpoch()), alarmKindText(event.kind),
                              quantityAndBound(event), numberCell(event.value), numberCell(event.limit),
                              visibleText(event.operatorName)}};
        // The limits in force for every tag without limits of its own.
        const QString detail = event.kind == AlarmKind::LimitsInForce && event.uid.isEmpty()
                                   ? QStringLiteral("main window: ") + event.detail
                                   : event.detail;
        if (!detail.isEmpty())
            row.notes = pages.wrapped(visibleText(detail), tableFont(), kNoteIndentMm);
        if (!event.comment.isEmpty())
            row.notes +=
                pages.wrapped(QStringLiteral("comment: ") + visibleText(event.comment), tableFont(), kNoteIndentMm);
        table.rows.push_back(row);
    }
    return table;
}

// Whoever printed the report, and lines to sign it as reviewed, together
// on one page.
bool paintImprint(ReportPages &pages, const RangeReport &report)
{
    const ReportImprint &imprint = report.imprint;
    const QFont text = reportFont(9), field = reportFont(10);
    const QStringList lines =
        pages.wrapped(QStringLiteral("Printed %1 by %2, Plova Temperature %3, data log %4")
                          .arg(imprint.printedAt.toString(kDateTimeFormat), visibleText(imprint.loginName),
                               imprint.version, visibleText(imprint.dataLog)),
                      text);
    constexpr double kFieldMm = 8;
    const QString fields[] = {QStringLiteral("Reviewed by"), QStringLiteral("Date"), QStringLiteral("Signature")};
    // The whole block has to fit on one page: the gap, the wrapped text lines and three signing
    // fields of 8 mm each. Otherwise it moves to a new page, which has no table heading.
    const double height = pages.mm(kSectionGapMm) + pages.lineHeight(text) * double(lines.size())
                          + double(std::size(fields)) * pages.mm(kFieldMm);
    if (!pages.fits(height) && !pages.nextPage())
        return false;
    pages.y += pages.mm(kSectionGapMm);
    for (const QString &line : lines)
        pages.line(line, text);
    for (const QString &name : fields) {
        // Moves down so that the label line ends 1 mm above the bottom of its 8 mm slot; the rule
        // from 28 to 120 mm then underlines the field.
        pages.y += pages.mm(kFieldMm) - pages.lineHeight(field) - pages.mm(1);
        pages.line(name, field);
        pages.rule(28, 120);
    }
    return true;
}

// Everything after the first page: the tables of periods and gaps each from
// a page of its own, then the limits, the events and the imprint as they fit.
bool paintFollowingPages(ReportPages &pages, const RangeReport &report, const LimitPeriods &limits)
{
    const RangeStatistics &s = report.statistics;
    if (!s.periods.empty()) {
        ReportTable table{s.daily ? QStringLiteral("Minimum, mean and maximum per day")
                                  : QStringLiteral("Minimum, mean and maximum per hour"),
                          QStringLiteral("%1 [%2], temperature in °C, humidity in %RH").arg(report.tagName, report.uid),
                          periodHeader(s.daily),
                          kPeriodColumns,
                          1,
                          {}};
        for (const PeriodStatistics &period : s.periods)
            table.rows.push_back({periodRow(period)});
        // The period and gap tables each start a page of their own, while the limits and events
        // tables flow on after whatever comes before them.
        if (!paintTable(pages, table, false))
            return false;
    }
    if (!s.gaps.empty()) {
        ReportTable table{
            QStringLiteral("Not monitored: spans without a reading"),
            QStringLiteral("%1 [%2], each span from the last reading before it").arg(report.tagName, report.uid),
            {QStringLiteral("From"), QStringLiteral("Length")},
            kGapColumns,
            1,
            {}};
        for (const RangeGap &gap : s.gaps)
            table.rows.push_back({gapRow(gap)});
        if (!paintTable(pages, table, false))
            return false;
    }
    // A single limit period is already written out on the first page, so this table appears only
    // when there are several.
    if (limits.size() > 1 && !paintTable(pages, limitPeriodsTable(report, limits), true))
        return false;
    if (!report.events.isEmpty() && !paintTable(pages, eventsTable(pages, report), true))
        return false;
    return paintImprint(pages, report);
}

} // namespace

LimitPeriods RangeReport::limitPeriods() const
{
    return limitPeriodsOver(recordedLimits, temperatureLimits, humidityLimits, rangeSpan(request));
}

std::optional<qint64> RangeReport::limitsRecordedFromMs() const
{
    // The first recorded entry is taken as where the journal's record begins. If it comes after
    // the range's end, it says nothing about the range.
    if (recordedLimits.empty() || recordedLimits.front().fromMs > rangeSpan(request).endMs)
        return std::nullopt;
    return recordedLimits.front().fromMs;
}

namespace {

// The journal's record of alarm e-mail: about delivery, and of every tag.
bool isMailRecord(AlarmKind kind)
{
    return kind == AlarmKind::MailSent || kind == AlarmKind::MailFailed || kind == AlarmKind::MailGivenUp;
}

} // namespace

QList<AlarmEvent> reportEvents(const QList<AlarmEvent> &journal, const QString &uid, const RangeSpan &span)
{
    QList<AlarmEvent> events;
    // Walks the journal from its end, so events come out in the reverse of the journal's order.
    // Both ends of the span are included. An event without a UID applies to every tag, and UIDs
    // compare without regard to case.
    for (auto event = journal.crbegin(); event != journal.crend(); ++event) {
        const qint64 ms = event->time.toMSecsSinceEpoch();
        if (ms >= span.startMs && ms <= span.endMs && !isMailRecord(event->kind)
            && (event->uid.isEmpty() || event->uid.compare(uid, Qt::CaseInsensitive) == 0))
            events.append(*event);
    }
    return events;
}

bool paintRangeReport(QPainter &painter, QPagedPaintDevice &device, const RangeReport &report)
{
    const LimitPeriods limits = report.limitPeriods();
    ReportPages pages(painter, device);
    painter.setPen(Qt::black);
    paintFirstPage(pages, report, limits);
    // The page count every footer names: the same steps, painting nothing.
    ReportPages count = pages.dryRun();
    // The dry run starts from the end of the first page. Its result is ignored, since a dry run
    // never fails at a page break. The count is set before the real pass, because that pass's
    // first nextPage paints page 1's footer.
    paintFollowingPages(count, report, limits);
    pages.setPageCount(count.page());
    if (!paintFollowingPages(pages, report, limits))
        return false;
    // Nothing calls nextPage after the last page, so its footer is painted here.
    pages.footer();
    return true;
}

bool writeRangeReportPdf(const RangeReport &report, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        // The inner scope ends the painter and the writer before the commit. Any early return
        // leaves the QSaveFile uncommitted, so nothing appears at `path`.
        QPdfWriter writer(&file);
        writer.setPageLayout(reportLayout());
        // At 300 dpi, ReportPages works with about 11.81 pixels per millimetre.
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
    // The chart's layout is restored after success and failure alike.
    printer.setPageLayout(oldLayout);
    return printed;
}

} // namespace plova
