/*
 * Turns a raw poll reply into the tag window's HeardTag, and gives a newly heard tag its default
 * name from its grid row.
 */
#include "monitor/TagDiscovery.h"

#include "protocol/TagReport.h"

namespace plova {

std::optional<HeardTag> hearTag(const QByteArray &reply)
{
    if (!isReadingReport(reply))
        return std::nullopt;
    const std::optional<TagReport> report = decodeTagReport(reply);
    if (!report)
        return std::nullopt;
    const std::optional<int> rssi = hexValue(report->rssi);
    const std::optional<int> lqi = hexValue(report->lqi);
    const std::optional<int> status = hexValue(report->di);
    // One unreadable hex field drops the whole reply instead of showing it as zero.
    if (!rssi || !lqi || !status)
        return std::nullopt;
    return HeardTag{report->uid, *rssi, *lqi, *status, report->t1Text, report->t2Text};
}

// Row 7 gives "Tag0007"; the width only pads, so row 12345 keeps all five digits.
QString discoveredTagName(int rowNumber) { return QStringLiteral("Tag%1").arg(rowNumber, 4, 10, QLatin1Char('0')); }

} // namespace plova
