/*
 * Turns a reader's reply into one heard tag, with its UID, signal values, status and temperature
 * texts, and names a newly found tag after its row number.
 */
#include "TagDiscovery.h"

#include "TagReport.h"

namespace plova {

std::optional<HeardTag> HearTag(const QByteArray &reply, int length)
{
    const std::optional<TagReport> report = DecodeTagReport(reply, length);
    // A reply that does not decode, or that has any other layout, gives no tag.
    if (!report || (report->Layout != 31 && report->Layout != 35))
        return std::nullopt;
    const std::optional<int> rssi = HexValue(report->Rssi);
    const std::optional<int> lqi = HexValue(report->Lqi);
    const std::optional<int> status = HexValue(report->Di);
    // A single field that is not readable hex drops the whole report, not just that value.
    if (!rssi || !lqi || !status)
        return std::nullopt;
    return HeardTag{report->Uid, *rssi, *lqi, *status, report->T1Text, report->T2Text};
}

QString DiscoveredTagName(int rowNumber)
{
    // Pads to at least four digits but never cuts: row 7 gives "Tag0007" and row 12345 gives
    // "Tag12345".
    return QStringLiteral("Tag%1").arg(rowNumber, 4, 10, QLatin1Char('0'));
}

} // namespace plova
