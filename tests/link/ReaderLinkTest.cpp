/*
 * Drives ReaderLink against a fake pump with virtual time and a fake line that records requests
 * and delivers scripted bytes at set delays, so pacing, time limits and recovery can be checked to
 * the millisecond. A parameterised fixture runs one table in both serial and TCP mode, then
 * separate suites cover behaviour of only one mode. Each case opens the link, scripts the line's
 * answers, runs exchange and compares the reply kept, the virtual time taken, the requests the
 * line saw and the pacing delay the link adjusts from poll to poll.
 */
#include "link/ReaderLink.h"
#include "codec/FrameCodec.h"
#include "settings/ActiveReader.h"
#include "support/FakePump.h"
#include "support/FakeReaderLine.h"

#include <gtest/gtest.h>

namespace plova {
namespace {

using test::FakePump;
using test::FakeReaderLine;

// Two valid replies with different content, so a test can tell which frame the link kept.
const QByteArray kReport = buildReply("0E00400000000001AA87CFE0320");
const QByteArray kOtherReport = buildReply("0E00400000000002AA87CFE0321");

QByteArray wrongCheck(QByteArray frame)
{
    // Flips the byte just before the last one: '0' becomes '1' and any other byte becomes '0'.
    // Tests use the result as a frame that fails its check but keeps its length and framing bytes.
    frame[frame.size() - 2] = frame[frame.size() - 2] == '0' ? '1' : '0';
    return frame;
}

ActiveReader makeReader(int linkMode, const QString &address, const QString &parameter)
{
    ActiveReader reader;
    reader.key = QStringLiteral("NAME001");
    reader.name = QStringLiteral("Reader001");
    reader.linkMode = linkMode;
    reader.address = address;
    reader.parameter = parameter;
    return reader;
}

const ActiveReader kSerialReader = makeReader(SerialMode, QStringLiteral("ttyUSB0"), QStringLiteral("115200,n,8,1"));
const ActiveReader kTcpReader = makeReader(TcpMode, QStringLiteral("127.0.0.1"), QStringLiteral("5001"));

struct LinkFixture : ::testing::TestWithParam<int>
{
    FakePump pump;
    FakeReaderLine line{pump};
    // The link gets its ports from the fake line, so every port it opens is one the fake counts
    // and scripts.
    ReaderLink link{pump, line.ports()};
    ActiveReader reader = GetParam() == SerialMode ? kSerialReader : kTcpReader;

    bool serial() const { return reader.linkMode == SerialMode; }
    // Serial and TCP exchanges each have their own limit constant.
    int timeLimit() const { return serial() ? ReaderLink::kSerialTimeLimit : ReaderLink::kTcpTimeLimit; }

    void open()
    {
        ASSERT_TRUE(link.open(reader));
        pump.sleep(1); // the connection settles
    }

    // Runs one exchange; gives its result and the virtual time it took.
    std::pair<bool, qint64> exchange(const QByteArray &command = "C")
    {
        // Time is virtual, so the difference is exact and repeatable.
        const qint64 start = pump.now();
        const bool ok = link.exchange(command);
        return {ok, pump.now() - start};
    }

    void answerEveryPoll(int delayMs)
    {
        // Answers every request with kReport, delayMs after it was sent.
        line.answerRequests([](const QByteArray &) { return kReport; }, delayMs);
    }
};

// Both link modes run the same table.
class BothModes : public LinkFixture
{};

// The name generator gives the instances readable suffixes instead of parameter indices.
INSTANTIATE_TEST_SUITE_P(ReaderLink, BothModes, ::testing::Values(int(SerialMode), int(TcpMode)),
                         [](const auto &info) { return info.param == SerialMode ? "Serial" : "Tcp"; });

TEST_P(BothModes, SendsTheRequestFrameAndReadsTheReply)
{
    open();
    answerEveryPoll(3);
    // The answer comes after 3 ms, before the first poll, so the whole exchange lasts exactly one
    // initial pacing delay.
    const auto [ok, took] = exchange("A0");
    ASSERT_TRUE(ok);
    ASSERT_EQ(line.requests().size(), 1);
    EXPECT_EQ(line.requests().front().bytes, buildRequest("A0"));
    EXPECT_EQ(link.reply().text(), kReport);
    EXPECT_EQ(link.reply().length(), 31);
    EXPECT_EQ(took, ReaderLink::kInitialPacingDelay);
}

TEST_P(BothModes, SilentReaderFailsJustAfterTheLimitAndRaisesThePacingToItsCap)
{
    open();
    const auto [ok, took] = exchange();
    EXPECT_FALSE(ok);
    // The serial limit counts from the end of the wait after sending.
    const qint64 limitStart =
        serial() ? line.requests().front().at + ReaderLink::kInitialPacingDelay : pump.now() - took;
    // How far past its limit the failure came. It must be positive and at most half the largest
    // pacing delay, so the poll that notices the limit follows it closely.
    const qint64 overLimit = pump.now() - limitStart - timeLimit();
    EXPECT_GT(overLimit, 0);
    EXPECT_LE(overLimit, ReaderLink::kMaxPacingDelay / 2);
    // A reader that stays silent through a whole exchange drives the pacing up to its cap.
    EXPECT_EQ(link.pacingDelay(), ReaderLink::kMaxPacingDelay);
}

TEST_P(BothModes, PacingRisesFromTheFifthEmptyPoll)
{
    // From 25 ms: polls at 25, 37, 49, 61, 73 (the fifth raises it to 26), 86.
    const struct
    {
        int replyDelay;
        int pacing;
    } cases[] = {{0, 24}, {30, 25}, {70, 25}, {80, 26}};
    for (const auto &c : cases) {
        // Each row needs a new pump, line and link so that the pacing starts again from its
        // initial value.
        FakePump freshPump;
        FakeReaderLine freshLine(freshPump);
        ReaderLink freshLink(freshPump, freshLine.ports());
        ASSERT_TRUE(freshLink.open(reader));
        freshPump.sleep(1);
        freshLine.answerRequests([](const QByteArray &) { return kReport; }, c.replyDelay);
        EXPECT_TRUE(freshLink.exchange("C")) << c.replyDelay;
        EXPECT_EQ(freshLink.pacingDelay(), c.pacing) << c.replyDelay;
    }
}

TEST_P(BothModes, RepliesWaitingAtTheFirstPollLowerThePacingToItsFloor)
{
    open();
    answerEveryPoll(0);
    for (int i = 1; i <= 25; ++i) {
        ASSERT_TRUE(exchange().first) << i;
        // Each exchange whose reply waits at the first poll lowers the pacing by one, never below
        // the floor; from 25 ms, 25 such exchanges would reach 0, so the floor has taken over well
        // before the end.
        EXPECT_EQ(link.pacingDelay(), std::max(ReaderLink::kMinPacingDelay, ReaderLink::kInitialPacingDelay - i)) << i;
    }
    // Once the pacing sits at the floor, a waiting reply makes an exchange last exactly one
    // floor-length wait.
    EXPECT_EQ(exchange().second, ReaderLink::kMinPacingDelay);
}

TEST_P(BothModes, WaitsPastInvalidFramesAndNoise)
{
    // Each row lists bytes with the delay after the request at which they arrive. In every row the
    // link must end up with kReport alone, passing over bad checks, bytes ahead of STX and the
    // tail of an earlier frame, and joining a frame that comes in two pieces.
    const struct
    {
        const char *name;
        QList<QPair<QByteArray, int>> arrivals;
    } cases[] = {
        {"invalid then valid", {{wrongCheck(kOtherReport), 10}, {kReport, 60}}},
        {"lowercase check then valid", {{buildReply("X").replace("5A", "5a"), 10}, {kReport, 60}}},
        {"noise before STX", {{"\x05zz\r" + kReport, 10}}},
        {"frame in pieces", {{kReport.left(9), 10}, {kReport.mid(9), 45}}},
        {"earlier tail then frame", {{kOtherReport.mid(12), 5}, {kReport, 40}}},
    };
    for (const auto &c : cases) {
        FakePump freshPump;
        FakeReaderLine freshLine(freshPump);
        ReaderLink freshLink(freshPump, freshLine.ports());
        ASSERT_TRUE(freshLink.open(reader));
        freshPump.sleep(1);
        // The answer function returns no bytes itself; it schedules the row's arrivals instead, so
        // they come in separate reads at their delays.
        freshLine.answerRequests([&](const QByteArray &) {
            for (const auto &[bytes, after] : c.arrivals)
                freshLine.arrive(bytes, after);
            return QByteArray();
        });
        EXPECT_TRUE(freshLink.exchange("C")) << c.name;
        EXPECT_EQ(freshLink.reply().text(), kReport) << c.name;
    }
}

TEST_P(BothModes, FeedingStopsAtTheFirstCompleteFrame)
{
    open();
    // Two frames arrive in a single read, and only the first becomes the reply.
    line.answerRequests([](const QByteArray &) { return kReport + kOtherReport; });
    EXPECT_TRUE(exchange().first);
    EXPECT_EQ(link.reply().text(), kReport);

    // A bad frame does not end what was read with it: the good one right
    // behind it is taken at the first poll.
    line.answerRequests([](const QByteArray &) { return wrongCheck(kOtherReport) + kReport; });
    const auto [ok, took] = exchange();
    EXPECT_TRUE(ok);
    EXPECT_EQ(link.reply().text(), kReport);
    EXPECT_EQ(took, link.pacingDelay() + 1); // the first poll, before the pacing fell by one

    // Noise or a piece of a frame behind a bad one keeps the wait going.
    line.answerRequests([this](const QByteArray &) {
        line.arrive(kReport, 30);
        // One read brings a bad frame, noise and only the first five bytes of the good frame. The
        // whole good frame arrives 30 ms later and is the one taken.
        return wrongCheck(kOtherReport) + "zz" + kReport.left(5);
    });
    EXPECT_TRUE(exchange().first);
    EXPECT_EQ(link.reply().text(), kReport);
}

TEST_P(BothModes, ExchangeNeedsAnOpenLinkOfTheReadersMode)
{
    EXPECT_FALSE(link.exchange("C")); // never opened
    open();
    answerEveryPoll(0);
    // A refused exchange must return at once: no virtual time passes and no request reaches the
    // line.
    const auto expectRefusedAtOnce = [this](const char *when) {
        const qsizetype sent = line.requests().size();
        const auto [ok, took] = exchange();
        EXPECT_FALSE(ok) << when;
        EXPECT_EQ(took, 0) << when;
        EXPECT_EQ(line.requests().size(), sent) << when << ": nothing sent";
    };
    // The link keeps its own copy of the reader: a change to the caller's
    // reader after opening reaches no link.
    reader.linkMode = serial() ? TcpMode : SerialMode;
    EXPECT_TRUE(exchange().first);
    reader.linkMode = GetParam();
    link.close();
    expectRefusedAtOnce("closed");
    // open refuses a reader whose link mode it does not handle.
    reader = makeReader(7, QStringLiteral("x"), QString());
    EXPECT_FALSE(link.open(reader));
}

TEST_P(BothModes, CloseFromAHandlerDuringTheWaitsEndsTheExchange)
{
    open();
    // The fake pump runs this handler at 100 ms of virtual time while the link is waiting. close
    // must end the wait and release the port.
    pump.after(100, [this] { link.close(); });
    const auto [ok, took] = exchange();
    EXPECT_FALSE(ok);
    // The 50 ms margin leaves room for the poll that notices the close.
    EXPECT_LT(took, 150);
    EXPECT_EQ(line.livePorts(), 0);
}

TEST_P(BothModes, OpenTwiceKeepsOnePortAndCloseReleasesIt)
{
    link.close(); // never opened: nothing happens
    EXPECT_EQ(line.livePorts(), 0);
    ASSERT_TRUE(link.open(reader));
    // A second open of an open link keeps a single port, and a second close does no harm.
    ASSERT_TRUE(link.open(reader));
    EXPECT_EQ(line.livePorts(), 1);
    link.close();
    link.close();
    EXPECT_EQ(line.livePorts(), 0);
}

TEST_P(BothModes, PacingAndReplySurviveCloseAndOpen)
{
    open();
    answerEveryPoll(0);
    ASSERT_TRUE(exchange().first);
    link.close();
    // close keeps the last reply and the pacing learned so far, here one below the initial value
    // after one quick reply, and opening again does not reset it.
    EXPECT_EQ(link.pacingDelay(), ReaderLink::kInitialPacingDelay - 1);
    EXPECT_EQ(link.reply().text(), kReport);
    open();
    EXPECT_EQ(link.pacingDelay(), ReaderLink::kInitialPacingDelay - 1);
}

TEST_P(BothModes, WaitsLetEventsRun)
{
    open();
    answerEveryPoll(40);
    // runPendingCalls counts how often the link let queued events run during its waits.
    const int before = pump.runPendingCalls();
    ASSERT_TRUE(exchange().first);
    // After the wait that follows sending and after each of two empty polls.
    EXPECT_GE(pump.runPendingCalls() - before, 3);
}

class SerialLink : public LinkFixture
{};
INSTANTIATE_TEST_SUITE_P(ReaderLink, SerialLink, ::testing::Values(int(SerialMode)));

TEST_P(SerialLink, OpensTheNamedPortWithItsLineSettings)
{
    open();
    // The port name is the reader's address, and the line settings come from its parameter.
    EXPECT_EQ(line.lastPortName(), QStringLiteral("ttyUSB0"));
    ASSERT_TRUE(line.lastSettings());
    EXPECT_EQ(line.lastSettings()->baudRate, 115200);
    EXPECT_EQ(line.lastSettings()->parity, Parity::None);
}

TEST_P(SerialLink, MissingDeviceGivesFalseAndKeepsNoPort)
{
    // Makes the fake report no device, so opening the port fails.
    line.deviceExists = false;
    EXPECT_FALSE(link.open(reader));
    EXPECT_EQ(line.livePorts(), 0);
    EXPECT_FALSE(link.exchange("C"));
    // A refused exchange spends no virtual time.
    EXPECT_EQ(pump.now(), 0);
}

TEST_P(SerialLink, MoreThanABufferOfWaitingBytesIsDiscarded)
{
    open();
    // A valid frame at the end of the flood would be taken if it were read.
    line.answerRequests([this](const QByteArray &) {
        // When more than a buffer's worth of bytes waits, the link purges its input once instead
        // of reading it. kOtherReport goes with the flood, and kReport, which arrives later,
        // becomes the reply.
        line.arrive(QByteArray(1100, 'N') + kOtherReport, 5);
        line.arrive(kReport, 40);
        return QByteArray();
    });
    ASSERT_TRUE(exchange().first);
    EXPECT_EQ(link.reply().text(), kReport);
    EXPECT_EQ(line.inputPurges(), 1);
}

// Every branch of the serial wait moves the clock and looks at the limit.
TEST_P(SerialLink, FloodOrFailingReadsEndTheExchangeAtItsLimit)
{
    const struct
    {
        const char *name;
        // A pointer to a bool member of the fake, so each row switches on its own fault on its own
        // fresh line.
        bool FakeReaderLine::*fault;
    } cases[] = {{"flooding", &FakeReaderLine::flooding}, {"failing reads", &FakeReaderLine::readFails}};
    for (const auto &c : cases) {
        FakePump freshPump;
        FakeReaderLine freshLine(freshPump);
        ReaderLink freshLink(freshPump, freshLine.ports());
        ASSERT_TRUE(freshLink.open(reader));
        freshPump.sleep(1);
        freshLine.answerRequests([](const QByteArray &) { return kReport; });
        freshLine.*c.fault = true;
        const qint64 start = freshPump.now();
        EXPECT_FALSE(freshLink.exchange("C")) << c.name;
        // Tells whether the link looped without letting virtual time pass; every branch must
        // sleep, or the limit would never be reached.
        EXPECT_FALSE(freshLine.spunWithoutWaiting()) << c.name;
        const qint64 took = freshPump.now() - start;
        EXPECT_GT(took, ReaderLink::kSerialTimeLimit) << c.name;
        // The upper bound is the wait after sending plus the serial limit, with 10 ms to spare for
        // the last wait.
        EXPECT_LE(took, ReaderLink::kInitialPacingDelay + ReaderLink::kSerialTimeLimit + 10) << c.name;
    }
}

TEST_P(SerialLink, UnreadableStatusWaitsTenMillisecondsUntilTheLimit)
{
    open();
    // Makes the fake's status query fail on every poll.
    line.statusFails = true;
    const size_t before = pump.sleeps().size();
    EXPECT_FALSE(exchange().first);
    // Skips the sleeps before this exchange and the wait after sending; what remains are the
    // retries after each failed status read.
    const std::vector<int> waits(pump.sleeps().begin() + long(before) + 1, pump.sleeps().end());
    EXPECT_EQ(waits.size(), 51u); // 10 ms each until more than 500 ms passed
    EXPECT_TRUE(std::all_of(waits.begin(), waits.end(), [](int ms) { return ms == 10; }));
    // Failed status reads leave the pacing where it was, unlike a silent reader, which raises it
    // to the cap.
    EXPECT_EQ(link.pacingDelay(), ReaderLink::kInitialPacingDelay);
}

TEST_P(SerialLink, HungUpPortIsReopenedAtMostOnceASecond)
{
    open();
    answerEveryPoll(0);
    // The link must notice the hang-up and reopen the port, and not sooner than the recovery
    // interval.
    line.hangUp();
    int exchanges = 0;
    while (!exchange().first && exchanges < 10)
        ++exchanges;
    EXPECT_EQ(link.reply().text(), kReport);
    // Two opens in all: the first one and a single reopen.
    EXPECT_EQ(line.serialOpens(), 2);
    EXPECT_GE(pump.now(), ReaderLink::kRecoveryInterval);

    line.deviceExists = false; // unplugged for good
    line.hangUp();
    const qint64 from = pump.now();
    const int opensBefore = line.serialOpens();
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(exchange().first);
    const qint64 seconds = (pump.now() - from) / 1000;
    // With the device gone, reopen attempts come about once per second of virtual time, give or
    // take one.
    EXPECT_GE(line.serialOpens() - opensBefore, int(seconds) - 1);
    EXPECT_LE(line.serialOpens() - opensBefore, int(seconds) + 1);
}

class TcpLink : public LinkFixture
{};
INSTANTIATE_TEST_SUITE_P(ReaderLink, TcpLink, ::testing::Values(int(TcpMode)));

TEST_P(TcpLink, PortComesFromTheParameterElse4001)
{
    // Surrounding spaces are accepted, anything that is not a whole number falls back to 4001, and
    // 1 and 65535 are both accepted.
    const struct
    {
        const char *parameter;
        quint16 port;
    } cases[] = {
        {"5001", 5001}, {" 5001 ", 5001}, {"abc", 4001}, {"", 4001}, {"50x1", 4001}, {"65535", 65535}, {"1", 1},
    };
    for (const auto &c : cases) {
        reader.parameter = QString::fromLatin1(c.parameter);
        // Opening again with a new parameter connects to the port it names.
        ASSERT_TRUE(link.open(reader));
        EXPECT_EQ(line.lastTcpPort(), c.port) << c.parameter;
        EXPECT_EQ(line.lastHost(), QStringLiteral("127.0.0.1"));
    }
}

// A number out of range names no reader: nothing is connected, not even the
// default port, and every exchange fails as with a host that does not answer.
TEST_P(TcpLink, PortOutOfRangeIsAnUnreachableReader)
{
    answerEveryPoll(0);
    // The rows include zero, signed numbers and numbers too large for a port.
    for (const char *parameter : {"99999", "65536", "0", "-1", "+0", "4294971297", "99999999999999999999999"}) {
        reader.parameter = QString::fromLatin1(parameter);
        const int attempts = line.connectAttempts();
        open();
        for (int i = 0; i < 2; ++i) {
            const auto [ok, took] = exchange();
            EXPECT_FALSE(ok) << parameter;
            // Each exchange waits out the full TCP limit, as it would with a host that never
            // answers.
            EXPECT_GT(took, ReaderLink::kTcpTimeLimit) << parameter;
        }
        // No connect attempt reaches the line for any of these parameters.
        EXPECT_EQ(line.connectAttempts(), attempts) << parameter;
    }
}

TEST_P(TcpLink, ConnectingCountsTowardsTheFirstExchange)
{
    // Connecting takes 400 ms of virtual time, and that time counts towards the first exchange.
    line.connectDelayMs = 400;
    ASSERT_TRUE(link.open(reader));
    answerEveryPoll(0);
    const auto [ok, took] = exchange();
    ASSERT_TRUE(ok);
    EXPECT_GE(took, 400 + ReaderLink::kInitialPacingDelay);

    // With no answer function, later requests go unanswered.
    line.answerRequests({});
    line.connectDelayMs = 2000;
    ASSERT_TRUE(link.open(reader));
    const auto [silent, tookSilent] = exchange();
    EXPECT_FALSE(silent);
    // A 2000 ms connect followed by a silent reader still fails shortly after the TCP limit,
    // because the limit includes the time spent connecting.
    EXPECT_GT(tookSilent, ReaderLink::kTcpTimeLimit);
    EXPECT_LE(tookSilent, ReaderLink::kTcpTimeLimit + ReaderLink::kMaxPacingDelay / 2);
}

TEST_P(TcpLink, RefusedConnectionIsTriedAgainOnceASecond)
{
    line.refuseConnections = true;
    open();
    answerEveryPoll(0);
    // At 1500 ms of virtual time the fake starts accepting connections again.
    pump.at(1500, [this] { line.refuseConnections = false; });
    const auto [ok, took] = exchange();
    EXPECT_TRUE(ok);
    EXPECT_EQ(line.connectAttempts(), 3); // at 0, about 1000 and about 2000 ms
    // The retries fall inside one exchange, so it succeeds before the TCP limit.
    EXPECT_LT(took, ReaderLink::kTcpTimeLimit);

    line.refuseConnections = true;
    // With connections still refused, the dropped link cannot reconnect for the rest of the test.
    line.dropConnection();
    const int before = line.connectAttempts();
    const qint64 from = pump.now();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(exchange().first);
    const qint64 seconds = (pump.now() - from) / 1000;
    // Retries stay at about one per second across exchanges, give or take one.
    EXPECT_GE(line.connectAttempts() - before, int(seconds) - 1);
    EXPECT_LE(line.connectAttempts() - before, int(seconds) + 1);
}

TEST_P(TcpLink, LostConnectionComesBackByItself)
{
    open();
    answerEveryPoll(0);
    ASSERT_TRUE(exchange().first);
    // Two idle seconds mean the once-a-second retry rule does not hold back the reconnect after
    // the drop, so the exchange finishes within 100 ms.
    pump.sleep(2000);
    line.dropConnection();
    const auto [ok, took] = exchange();
    EXPECT_TRUE(ok);
    EXPECT_EQ(line.connectAttempts(), 2);
    EXPECT_LT(took, 100);
}

TEST_P(TcpLink, RequestLostWithTheConnectionIsSentAgainOnTheNextOne)
{
    open();
    // Waiting one recovery interval first keeps the reconnect from being held back.
    pump.sleep(ReaderLink::kRecoveryInterval);
    line.answerRequests([this](const QByteArray &) {
        // The first request drops the connection without an answer. The link reconnects and sends
        // the request again, and that second request gets kReport.
        if (line.requests().size() == 1) {
            line.dropConnection();
            return QByteArray();
        }
        return kReport;
    });
    const auto [ok, took] = exchange();
    EXPECT_TRUE(ok);
    EXPECT_EQ(line.requests().size(), 2);
    EXPECT_EQ(line.connectAttempts(), 2);
    EXPECT_LT(took, 100);
}

TEST_P(TcpLink, RequestTheSocketDidNotTakeIsSentAgain)
{
    open();
    answerEveryPoll(0);
    // The fake socket takes no bytes on the first two sends. The link sends the same request until
    // it is taken, so the line records just the one it received.
    line.sendsTakingNothing = 2;
    EXPECT_TRUE(exchange().first);
    EXPECT_EQ(line.requests().size(), 1);
    EXPECT_EQ(link.pacingDelay(), ReaderLink::kInitialPacingDelay); // two empty polls on the way
}

} // namespace
} // namespace plova
