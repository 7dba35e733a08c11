/*
 * Checks the engine, the value profiles, the request parser and the option parser. Replies are
 * judged the way a client sees them: every byte of a reply plan goes through the program's
 * ReplyAssembler and decodeTagReport. makeEngine turns extra replies off so that each "C" poll
 * yields the next tag's report; tests that need extras build the engine themselves. Fault, seed
 * and delay tests run many polls, because those settings are chances per reply.
 */
#include "ReaderEngine.h"
#include "RequestParser.h"
#include "SimConfig.h"
#include "codec/FrameCodec.h"
#include "protocol/TagReport.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>
#include <QTemporaryFile>
#include <cmath>
#include <functional>

namespace plova::sim {
namespace {

constexpr char kUid1[] = "E004015000000001";
constexpr char kUid2[] = "E004015000000002";

SimConfig makeConfig(const QStringList &arguments)
{
    const ParsedArguments parsed = parseArguments(arguments);
    EXPECT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    return parsed.config;
}

ReaderEngine makeEngine(QStringList arguments)
{
    // Added after the caller's options, so it overrides any --extra they contain, because later
    // options win.
    arguments << "--extra"
              << "0";
    const SimConfig config = makeConfig(arguments);
    return ReaderEngine(config, tagsOf(config));
}

// What the program's assembler makes of everything a reply wrote.
struct Received
{
    FeedResult result = FeedResult::NotComplete;
    QByteArray text;
};

// The first Valid frame is kept for good; before one arrives, each later complete frame, valid or
// not, replaces the stored one.
Received assemble(const ReplyPlan &plan)
{
    ReplyAssembler assembler;
    Received received;
    for (const QByteArray &piece : plan.pieces) {
        for (const char byte : piece) {
            const FeedResult result = assembler.feed(byte);
            if (result != FeedResult::NotComplete && received.result != FeedResult::Valid) {
                received.result = result;
                received.text = assembler.text();
            }
        }
    }
    return received;
}

TagReport decoded(const ReplyPlan &plan)
{
    const Received received = assemble(plan);
    EXPECT_EQ(received.result, FeedResult::Valid) << received.text.toStdString();
    const std::optional<TagReport> report = decodeTagReport(received.text);
    EXPECT_TRUE(report.has_value()) << received.text.toStdString();
    // After a failed expectation an empty report is returned so the test goes on and reports all
    // its mismatches.
    return report.value_or(TagReport{});
}

TEST(SimEngine, StartCommandGetsTheAcknowledgement)
{
    ReaderEngine engine = makeEngine({});
    const ReplyPlan plan = engine.reply("A0", 0);
    const TagReport report = decoded(plan);
    EXPECT_EQ(report.layout, 22);
    // Index 2 holds the mark that says what the reply is: 'I' for the acknowledgement of A0.
    EXPECT_EQ(plan.pieces.join().at(2), 'I');
    EXPECT_TRUE(plan.countedUid.isEmpty());
}

TEST(SimEngine, WithoutTagsAPollGetsTheRAcknowledgement)
{
    // With --tags 0 there is no tag to report, so a poll is answered with the 27-character
    // acknowledgement marked 'R'.
    ReaderEngine engine = makeEngine({"--tags", "0"});
    const ReplyPlan plan = engine.reply("C", 0);
    EXPECT_EQ(decoded(plan).layout, 27);
    EXPECT_EQ(plan.pieces.join().at(2), 'R');
    EXPECT_TRUE(plan.countedUid.isEmpty());
}

TEST(SimEngine, OtherCommandsGetNoReply)
{
    ReaderEngine engine = makeEngine({});
    // Commands must match exactly: lowercase, repeated, padded or empty commands get no reply, and
    // the connection stays open.
    for (const char *command : {"", "A1", "c", "CC", "A0 "}) {
        const ReplyPlan plan = engine.reply(command, 0);
        EXPECT_TRUE(plan.pieces.isEmpty()) << command;
        EXPECT_FALSE(plan.closeConnection) << command;
    }
}

// Each value goes out as the word that decodes to it, rounded to the word's step.
TEST(SimEngine, ReadingsDecodeToTheConfiguredValues)
{
    const struct
    {
        const char *fields;
        int kind;
        double temperature;
        double second; // humidity for kind 2, second temperature for kind 3
    } cases[] = {
        {"kind=1,t=25", 1, 25, 0},
        {"kind=1,t=-5", 1, -5, 0},
        {"kind=1,t=255.96875", 1, 255.97, 0},
        {"kind=1,t=-256", 1, -256, 0},
        {"kind=1,t=-0.03125", 1, -0.03, 0},
        {"kind=1,t=999", 1, 255.97, 0},
        {"kind=2,t=25,h=50.45", 2, 25, 50.45},
        {"kind=2,t=-40,h=-4", 2, -40, -4},
        {"kind=2,t=123.83,h=100", 2, 123.83, 100},
        {"kind=3,t=25,t2=20", 3, 25, 20},
        {"kind=3,t=-12.5,t2=-0.5", 3, -12.5, -0.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fields);
        ReaderEngine engine = makeEngine({"--tag", QStringLiteral("uid=%1,%2").arg(kUid1, c.fields)});
        const ReplyPlan plan = engine.reply("C", 0);
        const TagReport report = decoded(plan);
        EXPECT_EQ(report.layout, c.kind == 1 ? 31 : 35);
        EXPECT_EQ(report.kind, c.kind);
        EXPECT_EQ(report.uid, kUid1);
        EXPECT_EQ(plan.countedUid, kUid1);
        EXPECT_NEAR(report.temperature, c.temperature, 0.005);
        // Humidity is checked for kind 2 and the second temperature for the other kinds, with a
        // wider tolerance for humidity.
        EXPECT_NEAR(c.kind == 2 ? report.humidity : report.secondTemperature, c.second, c.kind == 2 ? 0.03 : 0.005);
    }
}

TEST(SimEngine, KindZeroTagSendsTwoWordsThatCarryNoReading)
{
    ReaderEngine engine = makeEngine({"--tag", QStringLiteral("uid=%1,kind=0").arg(kUid1)});
    const ReplyPlan plan = engine.reply("C", 0);
    const TagReport report = decoded(plan);
    EXPECT_EQ(report.layout, 35);
    EXPECT_EQ(report.kind, 0);
    // The top two bits of the first word are 01 for a kind 0 report; such a tag is never counted.
    EXPECT_EQ((*hexValue(report.word1) >> 14) & 3, 1);
    EXPECT_TRUE(plan.countedUid.isEmpty());
    EXPECT_TRUE(engine.countedUids().isEmpty());
}

TEST(SimEngine, TagsReportInTurnAndRestartBeginsAgainWithStartFlags)
{
    ReaderEngine engine = makeEngine({"--tag", QStringLiteral("uid=%1,battery=7,key=0").arg(kUid1), "--tag",
                                      QStringLiteral("uid=%1,battery=15,key=1").arg(kUid2)});
    auto next = [&engine] { return decoded(engine.reply("C", 0)); };
    // Status bits report by being 0, so a set 0x08 means no start flag and a set 0x01 means no key
    // press.
    const int start = 0x08, key = 0x01;

    const TagReport first = next(), second = next(), third = next();
    EXPECT_EQ(first.uid, kUid1);
    EXPECT_EQ(second.uid, kUid2);
    EXPECT_EQ(third.uid, kUid1);
    // The high nibble is the battery; 15 passes through unchanged.
    EXPECT_EQ(*hexValue(first.di) >> 4, 7);
    EXPECT_EQ(*hexValue(second.di) >> 4, 15);
    EXPECT_EQ(*hexValue(first.di) & start, 0);
    // The third reply is the first tag's second report, so its start flag is off again.
    EXPECT_EQ(*hexValue(third.di) & start, start);
    EXPECT_EQ(*hexValue(first.di) & key, key) << "key=0 never presses";
    // key=1 presses on every report, since generateDouble() is always below 1.
    EXPECT_EQ(*hexValue(second.di) & key, 0) << "key=1 always presses";

    // Restart sends the turn back to the first tag and sets the start flags again.
    engine.restart();
    const TagReport afterRestart = next();
    EXPECT_EQ(afterRestart.uid, kUid1);
    EXPECT_EQ(*hexValue(afterRestart.di) & start, 0);
}

TEST(SimEngine, ExtraRepliesAreAcknowledgementsAndReportsWithoutReading)
{
    SimConfig config = makeConfig({"--tags", "2", "--extra", "0.4"});
    ReaderEngine engine(config, tagsOf(config));
    QMap<int, int> layouts;
    for (int i = 0; i < 400; ++i) {
        const ReplyPlan plan = engine.reply("C", 0);
        const TagReport report = decoded(plan);
        ++layouts[report.layout];
        // Only reports of tags with a reading are counted, so the uid is empty exactly when the
        // decoded kind is 0.
        EXPECT_EQ(plan.countedUid.isEmpty(), report.kind == 0) << report.layout;
    }
    // Over 400 polls with --extra 0.4 and two generated tags, each of the five layouts must turn
    // up more than 10 times.
    for (const int layout : {22, 27, 28, 31, 35})
        EXPECT_GT(layouts.value(layout), 10) << layout;
}

// With one fault always on, each reply shows exactly that fault.
TEST(SimEngine, FaultsSpoilTheRepliesTheyName)
{
    // Counted: the reply is sent and its uid counted. NotCounted: bytes are sent but not counted.
    // Nothing: nothing is sent. Dropped: nothing is sent and the connection is closed.
    enum class Expect { Counted, NotCounted, Nothing, Dropped };
    const struct
    {
        const char *option;
        Expect expect;
        std::function<void(const ReplyPlan &, const Received &)> check;
    } cases[] = {
        {"--bad-check", Expect::NotCounted,
         [](const ReplyPlan &, const Received &r) { EXPECT_EQ(r.result, FeedResult::Invalid); }},
        {"--lower-check", Expect::NotCounted,
         [](const ReplyPlan &, const Received &r) {
             EXPECT_EQ(r.result, FeedResult::Invalid);
             // The two check characters sit just before the final terminator byte.
             const QByteArray check = r.text.mid(r.text.size() - 3, 2);
             EXPECT_NE(check, check.toUpper());
             QByteArray upper = r.text;
             // Upper-casing just those two characters makes the same frame valid, proving the case
             // was the only fault.
             upper.replace(upper.size() - 3, 2, check.toUpper());
             ReplyAssembler assembler;
             FeedResult result = FeedResult::NotComplete;
             for (const char byte : upper)
                 result = assembler.feed(byte);
             EXPECT_EQ(result, FeedResult::Valid) << "only the case is wrong";
         }},
        {"--bad-hex", Expect::NotCounted,
         [](const ReplyPlan &, const Received &r) {
             EXPECT_EQ(r.result, FeedResult::Valid);
             EXPECT_FALSE(decodeTagReport(r.text).has_value());
         }},
        {"--noise", Expect::Counted,
         [](const ReplyPlan &plan, const Received &r) {
             EXPECT_EQ(r.result, FeedResult::Valid);
             // Noise comes before the STX, and the frame after it still assembles and counts.
             EXPECT_NE(plan.pieces.front().front(), kStx);
         }},
        {"--split", Expect::Counted,
         [](const ReplyPlan &plan, const Received &r) {
             EXPECT_EQ(r.result, FeedResult::Valid);
             EXPECT_GE(plan.pieces.size(), 2);
             EXPECT_GT(plan.gapMs, 0);
         }},
        {"--burst", Expect::NotCounted,
         [](const ReplyPlan &plan, const Received &r) {
             EXPECT_NE(r.result, FeedResult::Valid);
             // A burst writes more than the assembler's buffer holds, so no valid frame can come
             // out of it.
             EXPECT_GT(plan.pieces.join().size(), kFrameBufferSize);
         }},
        {"--no-reply", Expect::Nothing, nullptr},
        {"--drop", Expect::Dropped, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        // Three generated tags and the named fault at rate 1, so every one of the 30 replies
        // carries it.
        ReaderEngine engine = makeEngine({"--tags", "3", c.option, "1"});
        for (int i = 0; i < 30; ++i) {
            const ReplyPlan plan = engine.reply("C", 0);
            EXPECT_EQ(plan.closeConnection, c.expect == Expect::Dropped);
            EXPECT_EQ(plan.pieces.isEmpty(), c.expect == Expect::Nothing || c.expect == Expect::Dropped);
            EXPECT_EQ(!plan.countedUid.isEmpty(), c.expect == Expect::Counted);
            if (c.check)
                c.check(plan, assemble(plan));
        }
    }
}

TEST(SimEngine, SilenceAnswersNothingDuringItsWindow)
{
    // --silence 1:2 covers 1 s up to but not including 3 s: 0.5 and 3.0 are answered, 1.0 and 2.9
    // are not, acknowledgements included.
    ReaderEngine engine = makeEngine({"--silence", "1:2"});
    EXPECT_FALSE(engine.reply("C", 0.5).pieces.isEmpty());
    EXPECT_TRUE(engine.reply("C", 1.0).pieces.isEmpty());
    EXPECT_TRUE(engine.reply("A0", 2.9).pieces.isEmpty());
    EXPECT_FALSE(engine.reply("C", 3.0).pieces.isEmpty());
}

TEST(SimEngine, DelayAndJitterStayInTheirRange)
{
    ReaderEngine engine = makeEngine({"--delay", "30", "--jitter", "5"});
    QSet<int> delays;
    for (int i = 0; i < 100; ++i)
        delays.insert(engine.reply("C", 0).delayMs);
    // A delay of 30 with jitter 5 yields 30 to 35 inclusive, and 100 replies reach all six values.
    EXPECT_EQ(delays, QSet<int>({30, 31, 32, 33, 34, 35}));
}

TEST(SimEngine, TheSeedFixesEveryReply)
{
    // Several faults plus jitter make replies depend on many draws; the same seed must repeat
    // pieces and delays, and another seed must change them.
    const QStringList faults = {"--tags",      "3",   "--split", "0.3", "--noise",  "0.3",
                                "--bad-check", "0.2", "--extra", "0.2", "--jitter", "9"};
    auto replies = [&faults](const QString &seed) {
        const SimConfig config = makeConfig(faults + QStringList{"--seed", seed});
        ReaderEngine engine(config, tagsOf(config));
        QList<QByteArray> all;
        for (int i = 0; i < 50; ++i) {
            const ReplyPlan plan = engine.reply("C", 0);
            all << plan.pieces << QByteArray::number(plan.delayMs);
        }
        return all;
    };
    EXPECT_EQ(replies("11"), replies("11"));
    EXPECT_NE(replies("11"), replies("12"));
}

TEST(SimEngine, ProfilesFollowTime)
{
    QRandomGenerator rng(1);
    const struct
    {
        const char *profile;
        double seconds;
        double value;
    } cases[] = {
        {"21.5", 100, 21.5},       {"steady:-3", 0, -3},      {"step:25:35:10", 9.99, 25}, {"step:25:35:10", 10, 35},
        {"sine:50:10:40", 10, 60}, {"sine:50:10:40", 30, 40}, {"sine:50:10", 15, 60},      {"ramp:20:0.5", 8, 24},
        {"ramp:0:-1", 5, -5},      {"ramp:-18:4:-2", 2, -10}, {"ramp:-18:4:-2", 4, -2},    {"ramp:-18:4:-2", 60, -2},
        {"ramp:5:-1:-3", 3, 2},    {"ramp:5:-1:-3", 100, -3},
    };
    for (const auto &c : cases) {
        std::optional<ValueProfile> profile = ValueProfile::parse(c.profile);
        ASSERT_TRUE(profile.has_value()) << c.profile;
        EXPECT_NEAR(profile->next(c.seconds, rng), c.value, 1e-9) << c.profile << " at " << c.seconds;
    }
    // Refused: too few numbers for step and ramp, a zero sine period, too many numbers for drift
    // and ramp, an unknown name and a non-number.
    for (const char *bad : {"", "warm", "step:1:2", "sine:1:2:0", "drift:1:2:3", "ramp:1", "ramp:1:2:3:4", "steady:x"})
        EXPECT_FALSE(ValueProfile::parse(bad).has_value()) << bad;
}

TEST(SimEngine, DriftWandersSlowlyWithinItsSpan)
{
    QRandomGenerator rng(5);
    ValueProfile drift = *ValueProfile::parse("drift:25:2");
    double previous = 25, lowest = 25, highest = 25;
    for (int i = 0; i < 20000; ++i) {
        const double value = drift.next(i, rng);
        // 0.1 is span 2 times the 5% step share; 20000 steps must stay within 25 +- 2 and still
        // cover more than 2.
        EXPECT_LE(std::abs(value - previous), 0.1 + 1e-9);
        previous = value;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_GE(lowest, 23);
    EXPECT_LE(highest, 27);
    EXPECT_GT(highest - lowest, 2) << "it does move";
}

TEST(SimRequests, OnlyWellFormedFramesAreCommands)
{
    const QByteArray a0 = buildRequest("A0"), c = buildRequest("C");
    QByteArray lowercase = buildRequest("A:");
    // The check characters of "A:" must contain a letter, otherwise lowercasing them would leave
    // the frame valid and the case would prove nothing.
    ASSERT_NE(lowercase.mid(3, 2), lowercase.mid(3, 2).toLower()) << "the check needs a letter for this case";
    lowercase.replace(3, 2, lowercase.mid(3, 2).toLower());
    const struct
    {
        const char *name;
        QByteArray bytes;
        QList<QByteArray> commands;
    } cases[] = {
        {"two frames", a0 + c, {"A0", "C"}},
        {"wrong check",
         QByteArray("\x01"
                    "C43\r"),
         {}},
        {"lowercase check", lowercase, {}},
        {"garbage, then a frame", QByteArray("xyz\r\x02\r") + c, {"C"}},
        {"frame cut by a new SOH",
         QByteArray("\x01"
                    "A0")
             + c,
         {"C"}},
        {"too long, then a frame", "\x01" + QByteArray(1100, 'A') + "\r" + a0, {"A0"}},
        {"no CR", a0.left(a0.size() - 1), {}},
    };
    for (const auto &c : cases) {
        RequestParser parser;
        EXPECT_EQ(parser.feed(c.bytes), c.commands) << c.name;
    }
    // Fed one byte at a time, the parser keeps partial frames between calls and yields the same
    // two commands.
    RequestParser bytewise;
    QList<QByteArray> commands;
    for (const char byte : a0 + c)
        commands += bytewise.feed(QByteArray(1, byte));
    EXPECT_EQ(commands, (QList<QByteArray>{"A0", "C"}));
}

TEST(SimOptions, RefusesWhatItCannotServe)
{
    // Each entry is refused alone: a port above 65535, a rate above 1, a negative tag count, a bad
    // uid, kind 4, a bad profile, a window without length, an option without its value, an unknown
    // option, and two uids that differ only in letter case.
    const QList<QStringList> bad = {
        {"--tcp", "127.0.0.1:70000"},
        {"--tcp", "host:port"},
        {"--bad-check", "1.5"},
        {"--tags", "-1"},
        {"--tag", "uid=XYZ"},
        {"--tag", "kind=4"},
        {"--tag", "t=warm"},
        {"--silence", "5"},
        {"--link", "/tmp/x"},
        {"--delay"},
        {"--pty=yes"},
        {"--frobnicate", "1"},
        {"--tag", QStringLiteral("uid=%1").arg(kUid1), "--tag", QStringLiteral("uid=%1").arg(QString(kUid1).toLower())},
    };
    for (const QStringList &arguments : bad)
        EXPECT_FALSE(parseArguments(arguments).error.isEmpty()) << arguments.join(' ').toStdString();
}

TEST(SimOptions, ScenarioLinesApplyWhereTheScenarioStands)
{
    QTemporaryFile scenario;
    ASSERT_TRUE(scenario.open());
    scenario.write("# a comment\n"
                   "seed 7\n"
                   "tag uid=E004015000000001 kind=2 name=Fridge t=drift:25:1 h=sine:50:8:30\n"
                   "\n"
                   "tcp :4100   # trailing comment\n"
                   "restart 12\n"
                   "bad-check 0.25\n");
    scenario.close();
    // Options apply in order: the scenario's bad-check 0.25 replaces the earlier 0.5, while the
    // --seed 9 after it replaces the scenario's 7.
    const ParsedArguments parsed =
        parseArguments({"--bad-check", "0.5", "--scenario", scenario.fileName(), "--seed", "9"});
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    const SimConfig &config = parsed.config;
    EXPECT_EQ(config.seed, 9u);
    EXPECT_EQ(config.faults.badCheck, 0.25);
    EXPECT_EQ(config.tcpHost, "127.0.0.1");
    EXPECT_EQ(config.tcpPort, 4100);
    ASSERT_EQ(config.restarts.size(), 1);
    // "restart 12" gives a restart at 12 s with a downtime of 1 s, since the line gives no length.
    EXPECT_EQ(config.restarts[0].at, 12);
    EXPECT_EQ(config.restarts[0].seconds, 1);
    const QList<TagSetup> tags = tagsOf(config);
    ASSERT_EQ(tags.size(), 1) << "explicit tags replace the generated ones";
    EXPECT_EQ(tags[0].name, "Fridge");
    EXPECT_EQ(tags[0].kind, 2);

    QTemporaryFile broken;
    ASSERT_TRUE(broken.open());
    broken.write("seed 1\nwobble 3\n");
    broken.close();
    const QString error = parseArguments({"--scenario", broken.fileName()}).error;
    // The error names the file's second line, the one with the unknown keyword, in the form ":2:".
    EXPECT_TRUE(error.contains(":2:")) << error.toStdString();
}

TEST(SimOptions, GeneratedTagsHaveDistinctUidsOfAllKinds)
{
    // Six generated tags plus one given tag give seven, all with distinct 16-character uids and
    // together covering kinds 1, 2 and 3.
    const QList<TagSetup> tags = tagsOf(makeConfig({"--tags", "6", "--tag", QStringLiteral("uid=%1").arg(kUid1)}));
    ASSERT_EQ(tags.size(), 7);
    QSet<QByteArray> uids;
    QSet<int> kinds;
    for (const TagSetup &tag : tags) {
        EXPECT_EQ(tag.uid.size(), 16);
        EXPECT_TRUE(hexValue(QString::fromLatin1(tag.uid.left(8))).has_value());
        uids.insert(tag.uid);
        kinds.insert(tag.kind);
    }
    EXPECT_EQ(uids.size(), 7);
    EXPECT_EQ(kinds, QSet<int>({1, 2, 3}));
    EXPECT_EQ(tagsOf(makeConfig({})).size(), 4) << "four tags when none are asked for";
}

} // namespace
} // namespace plova::sim
