#pragma once

#include "datalog/AlarmEvent.h"
#include "datalog/LogQueries.h"
#include "datalog/RangeStatistics.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace plova {

// Who printed a report, when, with which program, from which data log.
struct ReportImprint
{
    QDateTime printedAt;
    QString loginName, version, dataLog;
};

// What a range report shows: the tag, the range, the limits in force and
// the figures gathered over the range's rows, the alarm events, and who
// printed it.
struct RangeReport
{
    QString tagName, uid;
    RangeRequest request;
    // The limits set now: in force until the journal's first record of them.
    LimitPair temperatureLimits, humidityLimits;
    RangeStatistics statistics;
    // The alarm journal's record of the limits in force, in time order.
    LimitPeriods recordedLimits = {};
    // The journal's rows of the tag and of the reader link within the range,
    // oldest first.
    QList<AlarmEvent> events = {};
    ReportImprint imprint = {};

    // The limits in force over the range, period by period, the first from
    // the range's start.
    LimitPeriods limitPeriods() const;
    // From when on the journal tells the limits (before, those set now
    // apply); none when it tells none within the range.
    std::optional<qint64> limitsRecordedFromMs() const;
};

// The rows of `journal` (newest first, as the viewer's source gives them) a
// report on the tag `uid` lists: the tag's own and those of no tag (the
// reader link, the limit bars) within `span`, oldest first.
QList<AlarmEvent> reportEvents(const QList<AlarmEvent> &journal, const QString &uid, const RangeSpan &span);

// The report on A4 portrait pages: the first with the tag, the range, the
// limits, the figures and both charts, the next ones with the table per
// hour (per day for ranges longer than seven days), then the spans not
// monitored; after them, on as few pages as they fit, the periods of
// limits (when they changed), the alarm events, the imprint and a block
// to sign as reviewed. `painter` is active on `device`; false when a page
// could not be begun.
bool paintRangeReport(QPainter &painter, QPagedPaintDevice &device, const RangeReport &report);

// Writes the report as a PDF file; the file appears under its name only
// once complete, and an existing one stays as it was when writing fails.
bool writeRangeReportPdf(const RangeReport &report, const QString &path);

// Prints the report on `printer` on A4 portrait pages; the printer keeps
// its own page layout afterwards.
bool printRangeReport(const RangeReport &report, QPrinter &printer);

} // namespace plova
