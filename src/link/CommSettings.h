#pragma once

#include <QString>
#include <optional>

namespace plova {

enum class Parity { None, Even, Odd, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

// Line settings named by a comm definition such as "115200,n,8,1". A field
// left out keeps what the port has.
struct CommSettings
{
    std::optional<int> baudRate;
    std::optional<Parity> parity;
    std::optional<int> dataBits;
    std::optional<StopBits> stopBits;

    bool operator==(const CommSettings &) const = default;
};

// "baud[,parity[,data bits[,stop bits]]]", blanks around fields allowed;
// parity n, e, o, m or s in either case, data bits 5 to 8, stop bits 1, 1.5
// or 2. nullopt for anything else, and then the port keeps its settings.
std::optional<CommSettings> parseCommDefinition(const QString &text);

} // namespace plova
