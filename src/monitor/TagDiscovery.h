#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace plova {

// The tag window's view of one poll reply: what a grid row shows and what the
// window's filters test.
struct HeardTag
{
    QString uid;
    int rssi = 0;
    int lqi = 0;
    int status = 0;
    QString t1;
    QString t2;

    // Bit 0 of the status byte is clear while the tag's switch is pressed.
    bool keyPressed() const { return (status & 1) == 0; }
};

// A report with a reading, whatever its kind, whose fields are all
// hexadecimal; nullopt for every other reply.
std::optional<HeardTag> hearTag(const QByteArray &reply);

struct DiscoveryFilter
{
    int minRssi = 0;
    bool keyOnly = true;

    bool passes(const HeardTag &tag) const { return tag.rssi >= minRssi && (!keyOnly || tag.keyPressed()); }
};

// The name a newly heard tag gets: "Tag" + its row number in four digits.
QString discoveredTagName(int rowNumber);

} // namespace plova
