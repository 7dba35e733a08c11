/*
 * Parses a comm definition of up to four comma-separated fields into CommSettings, each field
 * trimmed and checked by its own helper. A single bad field refuses the whole text. Fields left
 * out stay nullopt, so the port keeps that setting.
 */
#include "link/CommSettings.h"

#include <QStringList>

namespace plova {

namespace {

std::optional<int> baudRate(const QString &field)
{
    bool ok = false;
    // Decimal only: "9600" gives 9600, while "0", "-300" and "96k" give nullopt.
    const int baud = field.toInt(&ok, 10);
    return ok && baud > 0 ? std::optional<int>(baud) : std::nullopt;
}

std::optional<Parity> parityOf(const QString &field)
{
    // Exactly one character is allowed, so "N" gives None and "no" is refused.
    if (field.size() != 1)
        return std::nullopt;
    switch (field.at(0).toLower().toLatin1()) {
    case 'n':
        return Parity::None;
    case 'e':
        return Parity::Even;
    case 'o':
        return Parity::Odd;
    case 'm':
        return Parity::Mark;
    case 's':
        return Parity::Space;
    default:
        return std::nullopt;
    }
}

std::optional<int> dataBits(const QString &field)
{
    bool ok = false;
    const int bits = field.toInt(&ok, 10);
    return ok && bits >= 5 && bits <= 8 ? std::optional<int>(bits) : std::nullopt;
}

std::optional<StopBits> stopBitsOf(const QString &field)
{
    // Exact text after trimming, so "1.0" or "2.0" is refused.
    if (field == QLatin1String("1"))
        return StopBits::One;
    if (field == QLatin1String("1.5"))
        return StopBits::OneAndHalf;
    if (field == QLatin1String("2"))
        return StopBits::Two;
    return std::nullopt;
}

} // namespace

std::optional<CommSettings> parseCommDefinition(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(','));
    // Five or more fields are refused whole, e.g. "9600,n,8,1,x".
    if (fields.size() > 4)
        return std::nullopt;
    CommSettings settings;
    // split always yields at least one field, so at(0) exists; an empty text gives one empty
    // field, which the baud check refuses.
    const QString baud = fields.at(0).trimmed();
    if (!(settings.baudRate = baudRate(baud)))
        return std::nullopt;
    if (fields.size() > 1 && !(settings.parity = parityOf(fields.at(1).trimmed())))
        return std::nullopt;
    if (fields.size() > 2 && !(settings.dataBits = dataBits(fields.at(2).trimmed())))
        return std::nullopt;
    if (fields.size() > 3 && !(settings.stopBits = stopBitsOf(fields.at(3).trimmed())))
        return std::nullopt;
    return settings;
}

} // namespace plova
