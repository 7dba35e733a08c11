/*
 * Checks parseCommDefinition, which reads a comma-separated line setting of baud rate, parity
 * letter, data bits and stop bits into an optional CommSettings. A full definition fills every
 * field, a short one leaves the rest empty, and malformed text yields no value.
 */
#include "link/CommSettings.h"

#include <gtest/gtest.h>

namespace plova {
namespace {

TEST(CommSettings, ParsesEveryLineSettingOfTheSetupList)
{
    const struct
    {
        const char *text;
        int baud;
        Parity parity;
        int dataBits;
        StopBits stopBits;
    } cases[] = {
        {"115200,n,8,1", 115200, Parity::None, 8, StopBits::One},
        {"4800,e,8,1", 4800, Parity::Even, 8, StopBits::One},
        {"921600,E,8,1", 921600, Parity::Even, 8, StopBits::One},
        {"9600,o,7,2", 9600, Parity::Odd, 7, StopBits::Two},
        {"1200,m,5,1.5", 1200, Parity::Mark, 5, StopBits::OneAndHalf},
        {" 19200 , s , 6 , 1 ", 19200, Parity::Space, 6, StopBits::One},
    };
    for (const auto &c : cases) {
        const std::optional<CommSettings> settings = parseCommDefinition(QString::fromLatin1(c.text));
        // ASSERT ends the test at the first row that fails to parse, so the empty optional is
        // never dereferenced below.
        ASSERT_TRUE(settings) << c.text;
        EXPECT_EQ(settings->baudRate, c.baud) << c.text;
        EXPECT_EQ(settings->parity, c.parity) << c.text;
        EXPECT_EQ(settings->dataBits, c.dataBits) << c.text;
        EXPECT_EQ(settings->stopBits, c.stopBits) << c.text;
    }
}

TEST(CommSettings, LeftOutFieldsKeepThePortsValues)
{
    const std::optional<CommSettings> settings = parseCommDefinition(QStringLiteral("9600,e"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->baudRate, 9600);
    EXPECT_EQ(settings->parity, Parity::Even);
    EXPECT_FALSE(settings->dataBits);
    EXPECT_FALSE(settings->stopBits);
}

TEST(CommSettings, RefusesWhatIsNotALineSetting)
{
    // Refused here: empty text, zero or negative baud, an unknown or two-letter parity, 4 or 9
    // data bits, 3 stop bits, extra fields and an empty field.
    for (const char *text : {"", "abc", "0,n,8,1", "-9600,n,8,1", "9600,x,8,1", "9600,n,9,1", "9600,n,4,1",
                             "9600,n,8,3", "9600,n,8,1,x,y", "9600,,8,1", "9600,no,8,1"})
        EXPECT_FALSE(parseCommDefinition(QString::fromLatin1(text))) << text;
}

} // namespace
} // namespace plova
