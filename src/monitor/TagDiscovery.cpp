#include "monitor/TagDiscovery.h"

#include "protocol/TagReport.h"

namespace plova {

std::optional<HeardTag> hearTag(const QByteArray &reply, int length)
{
    const std::optional<TagReport> report = decodeTagReport(reply, length);
    if (!report || (report->Layout != 31 && report->Layout != 35))
        return std::nullopt;
    const std::optional<int> rssi = hexValue(report->Rssi);
    const std::optional<int> lqi = hexValue(report->Lqi);
    const std::optional<int> status = hexValue(report->Di);
    if (!rssi || !lqi || !status)
        return std::nullopt;
    return HeardTag{report->Uid, *rssi, *lqi, *status, report->T1Text, report->T2Text};
}

QString discoveredTagName(int rowNumber) { return QStringLiteral("Tag%1").arg(rowNumber, 4, 10, QLatin1Char('0')); }

} // namespace plova
