#pragma once

#include "datalog/LogQueries.h"
#include "datalog/RangeStatistics.h"

#include <QString>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace plova {

// What a range report shows: the tag, the range, the limits in force and
// the figures gathered over the range's rows.
struct RangeReport
{
    QString tagName, uid;
    RangeRequest request;
    LimitPair temperatureLimits, humidityLimits;
    RangeStatistics statistics;
};

// The report on A4 portrait pages: the first with the tag, the range, the
// limits, the figures and both charts, the next ones with the table per
// hour (per day for ranges longer than seven days), then the spans not
// monitored. `painter` is active on
// `device`; false when a page could not be begun.
bool paintRangeReport(QPainter &painter, QPagedPaintDevice &device, const RangeReport &report);

// Writes the report as a PDF file; the file appears under its name only
// once complete, and an existing one stays as it was when writing fails.
bool writeRangeReportPdf(const RangeReport &report, const QString &path);

// Prints the report on `printer` on A4 portrait pages; the printer keeps
// its own page layout afterwards.
bool printRangeReport(const RangeReport &report, QPrinter &printer);

} // namespace plova
