#include "ui/TagColours.h"

#include <array>

namespace plova {

namespace {

// Picked one by one, each the farthest (in CIELAB) from every colour picked
// before and from red, blue and white, among colours of at most 55 %
// lightness whose hue lies more than 25 degrees from red's and 40 from blue's.
constexpr std::array<QRgb, 50> kColours = {
    0x1aff1a, 0x660052, 0xffd11a, 0x125412, 0xff1ae8, 0x1affba, 0x0079ad, 0x8a4500, 0xf5006e, 0x71ad00,
    0x1ae8ff, 0xff8c1a, 0x7900ad, 0x0da083, 0xddff1a, 0x8f841e, 0xd742aa, 0x125451, 0x00d154, 0xba1aff,
    0x544712, 0x008a22, 0xa00d4f, 0x009cad, 0xd79442, 0x8cee2b, 0xcfd742, 0x1abaff, 0x1affe8, 0x891e8f,
    0xc842d7, 0x004766, 0x567f0a, 0x541230, 0x10c171, 0xc1a710, 0x470066, 0xf50093, 0x00d10a, 0x006647,
    0x008a4c, 0xffaf1a, 0x5e2f08, 0xf500b8, 0x2bcac2, 0x42d7aa, 0x515e08, 0xd74285, 0xc16010, 0x2bad00,
};

} // namespace

QColor tagLineColour(int index)
{
    const int count = int(kColours.size());
    return QColor::fromRgb(kColours[((index % count) + count) % count]);
}

int tagLineColourCount() { return int(kColours.size()); }

} // namespace plova
