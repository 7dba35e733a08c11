#include "protocol/TagReport.h"

#include <charconv>

namespace plova {

namespace {

// Field positions count from 1, as in the reply text (position 1 is STX).
QString field(const QByteArray &text, int first, int last)
{
    return QString::fromLatin1(text.mid(first - 1, last - first + 1));
}

char charAt(const QByteArray &text, int position)
{
    return position >= 1 && position <= text.size() ? text.at(position - 1) : '\0';
}

// Lengths of the replies without a reading: an acknowledgement ('I' at
// position 3), a report without sensor words (or, with 'R' there, another
// acknowledgement) and a key report.
constexpr int kAcknowledgementLength = 22;
constexpr int kPlainReportLength = 27;
constexpr int kKeyReportLength = 28;

// Where the UID starts: behind STX and the reply's kind letter, one later in
// a key report.
constexpr int kUidPosition = 3;
constexpr int kKeyReportUidPosition = 4;
constexpr int kUidLength = 16;

int layoutOf(const QByteArray &text)
{
    const int length = int(text.size());
    switch (length) {
    case kAcknowledgementLength:
        return charAt(text, 3) == 'I' ? kAcknowledgementLength : 0;
    case kPlainReportLength:
    case kKeyReportLength:
    case kOneWordReportLength:
    case kTwoWordReportLength:
        return length;
    default:
        return 0;
    }
}

// Kept values are what their text shows, read back with a point.
double readBack(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0;
}

// "%3.2f" as the C library formats it in the "C" locale: ties round to even
// (25.125 gives "25.12", where Qt's formatting gives "25.13") and the point
// stays a point whatever locale the application set.
QString formatted(double value)
{
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return QString::fromLatin1(text, int(result.ptr - text));
}

// 1/32-degree word; bit 13 is the sign, the two top bits stay in.
double thirtySecondsOfDegree(int word)
{
    const int value = (word & 0x2000) ? word - 0x4000 : word;
    return value * 0.03125;
}

void cutIdentity(TagReport &report, const QByteArray &text, int uidStart)
{
    report.uid = field(text, uidStart, uidStart + kUidLength - 1);
    report.rssi = field(text, uidStart + 16, uidStart + 17);
    report.lqi = field(text, uidStart + 18, uidStart + 19);
    report.di = field(text, uidStart + 20, uidStart + 21);
}

void setTemperature(TagReport &report, double celsius)
{
    report.temperatureText = formatted(celsius);
    report.temperature = readBack(report.temperatureText);
    report.t1Text = report.temperatureText;
}

void decodeSensorPair(TagReport &report, int w1, int w2)
{
    setTemperature(report, (w1 & 0x3FFF) * 0.01 - 40);
    const double humidity = 0.0405 * w2 - 0.0000028 * double(w2) * w2 - 4;
    report.humidity = readBack(formatted(humidity));
    report.humidityText = formatted(report.humidity) + QLatin1Char('%');
    report.t2Text = report.humidityText;
    report.kind = 2;
}

void decodeTwoTemperatures(TagReport &report, int w1, int w2)
{
    setTemperature(report, thirtySecondsOfDegree(w1));
    report.t2Text = formatted(thirtySecondsOfDegree(w2));
    report.secondTemperature = readBack(report.t2Text);
    report.kind = 3;
}

} // namespace

std::optional<int> hexValue(const QString &text)
{
    // Eight digits are the most an int takes, as the "0x" conversion allows.
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    uint32_t value = 0;
    for (const QChar c : text) {
        const char ch = c.toLatin1();
        int half;
        if (ch >= '0' && ch <= '9')
            half = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            half = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            half = ch - 'A' + 10;
        else
            return std::nullopt;
        value = value << 4 | uint32_t(half);
    }
    return int(value);
}

bool isReadingReport(const QByteArray &text)
{
    return text.size() == kOneWordReportLength || text.size() == kTwoWordReportLength;
}

std::optional<QString> readingReportUid(const QByteArray &text)
{
    if (!isReadingReport(text))
        return std::nullopt;
    return field(text, kUidPosition, kUidPosition + kUidLength - 1);
}

std::optional<TagReport> decodeTagReport(const QByteArray &text)
{
    TagReport report;
    report.layout = layoutOf(text);
    const bool acknowledgement =
        report.layout == kAcknowledgementLength || (report.layout == kPlainReportLength && charAt(text, 3) == 'R');
    if (acknowledgement || report.layout == 0)
        return report;

    cutIdentity(report, text, report.layout == kKeyReportLength ? kKeyReportUidPosition : kUidPosition);
    if (report.layout == kPlainReportLength || report.layout == kKeyReportLength)
        return report;

    report.word1 = field(text, 25, 28);
    const std::optional<int> w1 = hexValue(report.word1);
    if (!w1)
        return std::nullopt;
    if (report.layout == kOneWordReportLength) {
        setTemperature(report, thirtySecondsOfDegree(*w1));
        report.t2Text = QStringLiteral("-");
        report.kind = 1;
        return report;
    }

    report.word2 = field(text, 29, 32);
    const std::optional<int> w2 = hexValue(report.word2);
    if (!w2)
        return std::nullopt;
    switch ((*w1 >> 14) & 3) {
    case 2:
        decodeSensorPair(report, *w1, *w2);
        break;
    case 0:
        decodeTwoTemperatures(report, *w1, *w2);
        break;
    default:
        report.t1Text = QStringLiteral("0x") + report.word1;
        report.t2Text = QStringLiteral("0x") + report.word2;
        break;
    }
    return report;
}

QString statusText(int statusByte)
{
    QString text;
    if ((statusByte & 0xF0) != 0xF0)
        text += QString::asprintf("[BAT=%02d]", (statusByte >> 4) & 0x0F);
    if (!(statusByte & 0x01))
        text += QStringLiteral("[SW]");
    if (!(statusByte & 0x02))
        text += QStringLiteral("[SENSOR]");
    if (!(statusByte & 0x08))
        text += QStringLiteral("[START]");
    return text;
}

} // namespace plova
