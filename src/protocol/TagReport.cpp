#include "TagReport.h"

namespace plova {

namespace {

// Field positions count from 1, as in the reply text (position 1 is STX).
QString Field(const QByteArray &text, int first, int last)
{
    return QString::fromLatin1(text.mid(first - 1, last - first + 1));
}

char CharAt(const QByteArray &text, int position)
{
    return position >= 1 && position <= text.size() ? text.at(position - 1) : '\0';
}

int LayoutOf(const QByteArray &text, int length)
{
    switch (length) {
    case 22:
        return CharAt(text, 3) == 'I' ? 22 : 0;
    case 27:
    case 28:
    case 31:
    case 35:
        return length;
    default:
        return 0;
    }
}

// Kept values are what their text shows, read back with a point.
double ReadBack(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0;
}

QString Formatted(double value) { return QString::asprintf("%3.2f", value); }

// 1/32-degree word; bit 13 is the sign, the two top bits stay in.
double ThirtySecondsOfDegree(int word)
{
    const int value = (word & 0x2000) ? word - 0x4000 : word;
    return value * 0.03125;
}

void CutIdentity(TagReport &report, const QByteArray &text, int uidStart)
{
    report.Uid = Field(text, uidStart, uidStart + 15);
    report.Rssi = Field(text, uidStart + 16, uidStart + 17);
    report.Lqi = Field(text, uidStart + 18, uidStart + 19);
    report.Di = Field(text, uidStart + 20, uidStart + 21);
}

void SetTemperature(TagReport &report, double celsius)
{
    report.TemperatureText = Formatted(celsius);
    report.Temperature = ReadBack(report.TemperatureText);
    report.T1Text = report.TemperatureText;
}

void DecodeSensorPair(TagReport &report, int w1, int w2)
{
    SetTemperature(report, (w1 & 0x3FFF) * 0.01 - 40);
    const double humidity = 0.0405 * w2 - 0.0000028 * double(w2) * w2 - 4;
    report.Humidity = ReadBack(Formatted(humidity));
    report.HumidityText = QString::asprintf("%3.2f%%", report.Humidity);
    report.T2Text = report.HumidityText;
    report.Kind = 2;
}

void DecodeTwoTemperatures(TagReport &report, int w1, int w2)
{
    SetTemperature(report, ThirtySecondsOfDegree(w1));
    report.T2Text = Formatted(ThirtySecondsOfDegree(w2));
    report.SecondTemperature = ReadBack(report.T2Text);
    report.Kind = 3;
}

} // namespace

std::optional<int> HexValue(const QString &text)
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

std::optional<TagReport> DecodeTagReport(const QByteArray &text, int length)
{
    TagReport report;
    report.Layout = LayoutOf(text, length);
    const bool acknowledgement = report.Layout == 22 || (report.Layout == 27 && CharAt(text, 3) == 'R');
    if (acknowledgement || report.Layout == 0)
        return report;

    CutIdentity(report, text, report.Layout == 28 ? 4 : 3);
    if (report.Layout == 27 || report.Layout == 28)
        return report;

    report.Word1 = Field(text, 25, 28);
    const std::optional<int> w1 = HexValue(report.Word1);
    if (!w1)
        return std::nullopt;
    if (report.Layout == 31) {
        SetTemperature(report, ThirtySecondsOfDegree(*w1));
        report.T2Text = QStringLiteral("-");
        report.Kind = 1;
        return report;
    }

    report.Word2 = Field(text, 29, 32);
    const std::optional<int> w2 = HexValue(report.Word2);
    if (!w2)
        return std::nullopt;
    switch ((*w1 >> 14) & 3) {
    case 2:
        DecodeSensorPair(report, *w1, *w2);
        break;
    case 0:
        DecodeTwoTemperatures(report, *w1, *w2);
        break;
    default:
        report.T1Text = QStringLiteral("0x") + report.Word1;
        report.T2Text = QStringLiteral("0x") + report.Word2;
        break;
    }
    return report;
}

QString StatusText(int statusByte)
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
