/*
 * Tests reply decoding. hexValue reads strict hexadecimal fields. decodeTagReport turns a reply
 * into a TagReport with its layout, kind, values and display texts. isReadingReport and
 * readingReportUid check for a UID quickly, and statusText renders the status. Replies are built
 * with buildReply around a fixed UID, RSSI A8, LQI 7C and status FE, so only the sensor words
 * vary. The layout reported is 27 plus the word characters: 27 with no words, 31 with one and 35
 * with two. Temperature texts are compared against printf's "%3.2f" in the C locale, including its
 * ties to even.
 */
#include "protocol/TagReport.h"
#include "codec/FrameCodec.h"

#include <QLocale>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace plova {
namespace {

const QString kUid = QStringLiteral("E00400000000001A");

// Reply text as the reader sends it: position 2 is filler, then the fields.
QByteArray reportFrame(const QByteArray &words, const QByteArray &uid = kUid.toLatin1())
{
    // There are 23 characters before the words, and the decoded layout comes out as 27 plus the
    // length of the words.
    return buildReply("0" + uid + "A8" + "7C" + "FE" + words);
}

TEST(HexValue, ConvertsEitherCaseAndRefusesEverythingElse)
{
    const struct
    {
        const char *text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"ff", 255},
        {"FF", 255},
        {"05DC", 1500},
        {"fFe0", 65504},
        {"7FFFFFFF", 0x7FFFFFFF},
        {"", std::nullopt},
        {"G1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"-1", std::nullopt},
        {"0x1", std::nullopt},
        {"123456789", std::nullopt},
    };
    // One to eight digits of either case are accepted with nothing else around them: no sign, no
    // prefix, no spaces, and not nine digits.
    for (const auto &c : cases)
        EXPECT_EQ(hexValue(QString::fromLatin1(c.text)), c.value) << c.text;
    // A non-Latin digit is refused even though Unicode counts it as a digit.
    EXPECT_EQ(hexValue(QStringLiteral("1\u0660")), std::nullopt); // a non-Latin digit
}

// The cases give kind 1 for a single word. Two words give kind 2 or 3 depending on the top bits of
// the first word, and kind 0 when the words are shown raw.
struct ReadingCase
{
    QByteArray words;
    int kind;
    double temperature;
    const char *temperatureText;
    double humidity;
    const char *humidityText;
    const char *t1;
    const char *t2;
};

class Readings : public ::testing::TestWithParam<ReadingCase>
{};

TEST_P(Readings, ConvertAndRoundAsShown)
{
    const ReadingCase &c = GetParam();
    const std::optional<TagReport> report = decodeTagReport(reportFrame(c.words));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->kind, c.kind);
    EXPECT_EQ(report->layout, 27 + int(c.words.size()));
    EXPECT_DOUBLE_EQ(report->temperature, c.temperature);
    EXPECT_EQ(report->temperatureText, QString::fromLatin1(c.temperatureText));
    EXPECT_DOUBLE_EQ(report->humidity, c.humidity);
    EXPECT_EQ(report->humidityText, QString::fromLatin1(c.humidityText));
    EXPECT_EQ(report->t1Text, QString::fromLatin1(c.t1));
    EXPECT_EQ(report->t2Text, QString::fromLatin1(c.t2));
}

// Worked values: 0320 is 800 × 0.03125 = 25.00, and 1FFF is 8191 × 0.03125 = 255.97. 2000 has bit
// 0x2000 set, so 8192 − 16384 = −8192, which gives −256.00; 3FFF likewise gives −1 × 0.03125 =
// −0.03. Raw words are shown with 0x and the case of their digits kept.
INSTANTIATE_TEST_SUITE_P(TagReport, Readings,
                         ::testing::Values(ReadingCase{"0320", 1, 25, "25.00", 0, "", "25.00", "-"},
                                           ReadingCase{"1FFF", 1, 255.97, "255.97", 0, "", "255.97", "-"},
                                           ReadingCase{"2000", 1, -256, "-256.00", 0, "", "-256.00", "-"},
                                           ReadingCase{"3FFF", 1, -0.03, "-0.03", 0, "", "-0.03", "-"},
                                           ReadingCase{"FFE0", 1, 1535, "1535.00", 0, "", "1535.00", "-"},
                                           ReadingCase{"03a0", 1, 29, "29.00", 0, "", "29.00", "-"},
                                           ReadingCase{"996405DC", 2, 25, "25.00", 50.45, "50.45%", "25.00", "50.45%"},
                                           ReadingCase{"80000000", 2, -40, "-40.00", -4, "-4.00%", "-40.00", "-4.00%"},
                                           ReadingCase{"03200280", 3, 25, "25.00", 0, "", "25.00", "20.00"},
                                           ReadingCase{"43200280", 0, 0, "", 0, "", "0x4320", "0x0280"},
                                           ReadingCase{"C000ffff", 0, 0, "", 0, "", "0xC000", "0xffff"}));

// A 1/32-degree reading ending in .125 or .625 is a tie at two decimals:
// "%3.2f" rounds it to the even digit, in the grid and the data log alike.
TEST(TagReport, TiesRoundToEvenAsPrintfDoes)
{
    // 0324 is 804 × 0.03125 = 25.125, which prints as 25.12. 0334 is 25.625, which prints as
    // 25.62.
    const struct
    {
        QByteArray words;
        const char *t1;
        double temperature;
        const char *t2;
    } cases[] = {
        {"0324", "25.12", 25.12, "-"},         {"0334", "25.62", 25.62, "-"},     {"032C", "25.38", 25.38, "-"},
        {"033C", "25.88", 25.88, "-"},         {"0004", "0.12", 0.12, "-"},       {"3FFC", "-0.12", -0.12, "-"},
        {"3CD4", "-25.38", -25.38, "-"},       {"2004", "-255.88", -255.88, "-"}, {"2014", "-255.38", -255.38, "-"},
        {"03240334", "25.12", 25.12, "25.62"},
    };
    for (const auto &c : cases) {
        const std::optional<TagReport> report = decodeTagReport(reportFrame(c.words));
        ASSERT_TRUE(report) << c.words.constData();
        EXPECT_EQ(report->temperatureText, QString::fromLatin1(c.t1)) << c.words.constData();
        EXPECT_DOUBLE_EQ(report->temperature, c.temperature) << c.words.constData();
        EXPECT_EQ(report->t2Text, QString::fromLatin1(c.t2)) << c.words.constData();
    }
}

TEST(TagReport, EveryTemperatureWordShowsWhatPrintfShows)
{
    // printf in the "C" locale is the reference, whatever the machine's locale.
    const std::string savedLocale = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    // Covers every 14-bit word. The reference sign-extends bit 0x2000, so 0x3FFF becomes −1 and
    // 0x2000 becomes −8192 before scaling by 1/32.
    for (int word = 0; word < 0x4000; ++word) {
        const double celsius = ((word & 0x2000) ? word - 0x4000 : word) * 0.03125;
        char expected[32];
        std::snprintf(expected, sizeof expected, "%3.2f", celsius);
        const std::optional<TagReport> report =
            decodeTagReport(reportFrame(QByteArray::number(word, 16).rightJustified(4, '0')));
        ASSERT_TRUE(report) << word;
        EXPECT_EQ(report->temperatureText, QString::fromLatin1(expected)) << word;
    }
    std::setlocale(LC_NUMERIC, savedLocale.c_str());
}

TEST(TagReport, KindThreeKeepsTheSecondTemperature)
{
    // The second word 2001 sign-extends to 8193 − 16384 = −8191, which scales to −255.97.
    const std::optional<TagReport> report = decodeTagReport(reportFrame("03202001"));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->kind, 3);
    EXPECT_DOUBLE_EQ(report->secondTemperature, -255.97);
    EXPECT_EQ(report->t2Text, QStringLiteral("-255.97"));
}

TEST(TagReport, FieldsAreCutAtTheirPositions)
{
    // Each field is cut at its fixed position, with the two words as four characters each.
    const std::optional<TagReport> report = decodeTagReport(reportFrame("996405DC"));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->uid, kUid);
    EXPECT_EQ(report->rssi, QStringLiteral("A8"));
    EXPECT_EQ(report->lqi, QStringLiteral("7C"));
    EXPECT_EQ(report->di, QStringLiteral("FE"));
    EXPECT_EQ(report->word1, QStringLiteral("9964"));
    EXPECT_EQ(report->word2, QStringLiteral("05DC"));

    // With a single word, word2 stays empty.
    const std::optional<TagReport> single = decodeTagReport(reportFrame("0320"));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->word1, QStringLiteral("0320"));
    EXPECT_TRUE(single->word2.isEmpty());
}

TEST(TagReport, ReportsWithoutSensorWordsCutOnlyTheIdentity)
{
    // 27 characters: UID from position 3; 28: the key report, UID from 4.
    const std::optional<TagReport> plain = decodeTagReport(reportFrame(""));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->layout, 27);
    EXPECT_EQ(plain->uid, kUid);
    EXPECT_EQ(plain->di, QStringLiteral("FE"));

    // In a key report, K sits before the UID, moving it one place right and making the layout 28.
    const std::optional<TagReport> key = decodeTagReport(buildReply("0K" + kUid.toLatin1() + "A87CFE"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->layout, 28);
    EXPECT_EQ(key->uid, kUid);
    EXPECT_EQ(key->rssi, QStringLiteral("A8"));
    EXPECT_EQ(key->di, QStringLiteral("FE"));

    for (const std::optional<TagReport> &r : {plain, key}) {
        EXPECT_EQ(r->kind, 0);
        EXPECT_TRUE(r->word1.isEmpty());
        EXPECT_TRUE(r->temperatureText.isEmpty());
        EXPECT_TRUE(r->t1Text.isEmpty());
    }
}

TEST(TagReport, AcknowledgementsAndOtherLengthsCarryNoReading)
{
    // Only an acknowledgement starting with I (layout 22) and a 27-character reply get a layout;
    // the H variant and other lengths get 0. None of them yields a UID or a reading.
    const struct
    {
        QByteArray text;
        int layout;
    } cases[] = {
        {buildReply("0I" + QByteArray(16, '1')), 22},
        {buildReply("0H" + QByteArray(16, '1')), 0},
        {buildReply("0R" + QByteArray(21, '1')), 27},
        {buildReply(QByteArray(26, '1')), 0},
        {buildReply(QByteArray(28, '1')), 0},
        {buildReply(QByteArray(29, '1')), 0},
        {buildReply(QByteArray(30, '1')), 0},
        {buildReply(QByteArray(17, '1')), 0},
        {buildReply(""), 0},
    };
    for (const auto &c : cases) {
        const std::optional<TagReport> report = decodeTagReport(c.text);
        ASSERT_TRUE(report) << c.text.size();
        EXPECT_EQ(report->layout, c.layout) << c.text.size();
        EXPECT_EQ(report->kind, 0) << c.text.size();
        EXPECT_TRUE(report->uid.isEmpty()) << c.text.size();
        EXPECT_TRUE(report->t1Text.isEmpty()) << c.text.size();
    }
}

// The monitoring loop picks its tags by this UID before it decodes anything.
TEST(TagReport, OnlyReportsWithAReadingGiveTheirUidUndecoded)
{
    const struct
    {
        const char *name;
        QByteArray text;
        bool reading;
    } cases[] = {
        {"one word", reportFrame("0320"), true},
        {"two words", reportFrame("996405DC"), true},
        {"word that is not hexadecimal", reportFrame("00G0"), true},
        {"no words", reportFrame(""), false},
        {"key report", buildReply("0K" + kUid.toLatin1() + "A87CFE"), false},
        {"acknowledgement", buildReply("0I" + QByteArray(16, '1')), false},
        {"one character over", reportFrame("996405DC0"), false},
    };
    // readingReportUid gives the UID exactly when isReadingReport holds. A non-hexadecimal word
    // still counts, because neither function converts the words.
    for (const auto &c : cases) {
        EXPECT_EQ(isReadingReport(c.text), c.reading) << c.name;
        EXPECT_EQ(readingReportUid(c.text), c.reading ? std::optional<QString>(kUid) : std::nullopt) << c.name;
    }
}

TEST(TagReport, NonHexWordsFailButUnconvertedFieldsDoNot)
{
    EXPECT_FALSE(decodeTagReport(reportFrame("00G0")));
    EXPECT_FALSE(decodeTagReport(reportFrame("0320zz00")));
    EXPECT_FALSE(decodeTagReport(reportFrame("4320 280"))); // converted before the pattern is looked at
    // A non-hexadecimal UID still decodes, because the UID is cut as text and never converted.
    EXPECT_TRUE(decodeTagReport(reportFrame("0320", "NOT-HEX-UID-----")));
    EXPECT_TRUE(decodeTagReport(reportFrame("", "NOT-HEX-UID-----")));
}

TEST(TagReport, TextsUseAPointWhateverTheLocale)
{
    const QLocale saved;
    // German formatting would use a decimal comma. The default locale is restored before
    // asserting, so a failure cannot leave it set for later tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::optional<TagReport> report = decodeTagReport(reportFrame("996405DC"));
    QLocale::setDefault(saved);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->temperatureText, QStringLiteral("25.00"));
    EXPECT_DOUBLE_EQ(report->humidity, 50.45);
}

TEST(StatusText, ListsTheFlagsInOrder)
{
    const struct
    {
        int status;
        const char *text;
    } cases[] = {
        {0xFE, "[SW]"},
        {0x3B, "[BAT=03]"},
        {0x35, "[BAT=03][SENSOR][START]"},
        {0xEF, "[BAT=14]"},
        {0xE7, "[BAT=14][START]"},
        {0x7F, "[BAT=07]"},
        {0xF0, "[SW][SENSOR][START]"},
        {0xFF, ""},
        {0x0F, "[BAT=00]"},
        {0xFD, "[SENSOR]"},
        {0xF7, "[START]"},
    };
    // Each status value is pinned to its exact text, with the flags in a fixed order; 0xFF gives
    // an empty text.
    for (const auto &c : cases)
        EXPECT_EQ(statusText(c.status), QString::fromLatin1(c.text)) << c.status;
}

} // namespace
} // namespace plova
