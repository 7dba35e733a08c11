#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace plova {

inline constexpr char kStartCommand[] = "A0";
inline constexpr char kPollCommand[] = "C";

struct TagReport
{
    int layout = 0; // reply length class: 22, 27, 28, 31, 35, or 0 for any other
    QString uid;
    QString rssi;
    QString lqi;
    QString di;
    QString word1;
    QString word2;
    int kind = 0;
    double temperature = 0;
    double humidity = 0;
    double secondTemperature = 0;
    QString temperatureText;
    QString humidityText;
    QString t1Text;
    QString t2Text;
};

// Value of hexadecimal digits (either case); nullopt when a character is not
// a hexadecimal digit or the text is empty. This is the conversion error that
// both reading loops react to.
std::optional<int> hexValue(const QString &text);

// Replies of these lengths (STX to CR) carry a reading: one temperature word,
// or two words.
inline constexpr int kOneWordReportLength = 31;
inline constexpr int kTwoWordReportLength = 35;

// Whether a checked reply is a tag's report with a reading, by its length.
bool isReadingReport(const QByteArray &text);

// The UID of a report with a reading, cut without decoding the rest; nullopt
// for any other reply.
std::optional<QString> readingReportUid(const QByteArray &text);

// Decodes a checked reply (STX .. CR). nullopt when a value field that must be
// converted is not hexadecimal.
std::optional<TagReport> decodeTagReport(const QByteArray &text);

// "[BAT=nn]", "[SW]", "[SENSOR]", "[START]" for a status byte.
QString statusText(int statusByte);

} // namespace plova
