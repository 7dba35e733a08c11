#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace plova {

inline constexpr char kStartCommand[] = "A0";
inline constexpr char kPollCommand[] = "C";

struct TagReport
{
    int Layout = 0; // reply length class: 22, 27, 28, 31, 35, or 0 for any other
    QString Uid;
    QString Rssi;
    QString Lqi;
    QString Di;
    QString Word1;
    QString Word2;
    int Kind = 0;
    double Temperature = 0;
    double Humidity = 0;
    double SecondTemperature = 0;
    QString TemperatureText;
    QString HumidityText;
    QString T1Text;
    QString T2Text;
};

// Value of hexadecimal digits (either case); nullopt when a character is not
// a hexadecimal digit or the text is empty. This is the conversion error that
// both reading loops react to.
std::optional<int> hexValue(const QString &text);

// Decodes a checked reply (STX .. CR, length = its size). nullopt when a value
// field that must be converted is not hexadecimal.
std::optional<TagReport> decodeTagReport(const QByteArray &text, int length);

// "[BAT=nn]", "[SW]", "[SENSOR]", "[START]" for a status byte.
QString statusText(int statusByte);

} // namespace plova
