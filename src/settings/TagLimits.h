#pragma once

#include <QString>

#include <optional>

namespace plova {

// A tag's own alarm limits, for a tag whose values the main window's limit
// bars do not suit (a freezer beside refrigerators). Each limit is optional;
// values carry at most one decimal. Kept as "TLow,THigh,HLow,HHigh,DelayMinutes"
// with an empty field for a limit that is not set (TagLimitStore).
struct TagLimits
{
    // A value must stay beyond a limit this long before its alarm rises; a
    // day at most, as a longer wait would watch nothing.
    static constexpr int kMaxDelayMinutes = 1440;

    std::optional<double> temperatureLow;
    std::optional<double> temperatureHigh;
    std::optional<double> humidityLow;
    std::optional<double> humidityHigh;
    int delayMinutes = 0;

    bool hasAnyLimit() const { return temperatureLow || temperatureHigh || humidityLow || humidityHigh; }
    bool operator==(const TagLimits &) const = default;

    // The stored value; none when it is malformed, has a value out of the
    // widest ranges (sub-zero on) or sets no limit at all.
    static std::optional<TagLimits> parse(const QString &stored);
    QString toStored() const;
};

// The fields of a tag's limits as typed or stored; an empty text is a limit
// not set, or no delay.
struct TagLimitTexts
{
    QString temperatureLow, temperatureHigh, humidityLow, humidityHigh, delayMinutes;
};

// The limits the texts give, checked against the ranges the main window's
// limit bars allow (temperatures reach down to -60 with sub-zero on); none,
// with *problem saying what is wrong with the first bad field, when they
// cannot be used. Setting no limit at all is for the caller to judge.
std::optional<TagLimits> readTagLimits(const TagLimitTexts &texts, bool subZero, QString *problem);

// A limit as stored and shown: "2", "-18.5".
QString limitText(double value);

// For people: "temperature -25 to -15 °C, humidity not watched, alarm delay 5 min".
QString limitsSummary(const TagLimits &limits);

} // namespace plova
