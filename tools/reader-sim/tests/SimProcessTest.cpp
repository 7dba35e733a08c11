// The simulator as the program meets it: a separate process over a real
// TCP connection or a real pseudo-terminal.
#include "codec/FrameCodec.h"
#include "protocol/TagReport.h"
#include "support/ReaderSimProcess.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTcpSocket>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <unistd.h>

namespace plova::sim {
namespace {

using test::ReaderSimProcess;

// Upper bound in milliseconds for every wait in this file: reading a frame, connecting, flushing a
// write and waiting for the process to finish.
constexpr int kBoundMs = 5000;

// Each tag goes to the simulator as its own --tag option, and its t value becomes the expected
// temperature in kTemperatures, so the two lists must name the same uids.
const QStringList kTags = {
    "--tag", "uid=E004015000000001,kind=1,t=21.5",     "--tag", "uid=E004015000000002,kind=2,t=25,h=50.45",
    "--tag", "uid=E004015000000003,kind=3,t=-4,t2=12",
};
// Its keys are also compared with the count file's keys, so this map must hold exactly the uids
// given in kTags.
const QMap<QString, double> kTemperatures = {
    {"E004015000000001", 21.5}, {"E004015000000002", 25}, {"E004015000000003", -4}};

// The assembler's verdict on one completed frame, together with the text it had gathered at that
// point.
struct Frame
{
    FeedResult result;
    QByteArray text;
};

// Reads reply frames the way the program's assembler takes them, from
// whatever delivers the bytes.
class FrameReader
{
public:
    using ReadSome = std::function<QByteArray(int timeoutMs)>;
    explicit FrameReader(ReadSome readSome)
        : m_readSome(std::move(readSome))
    {
    }

    // Feeds buffered bytes one at a time and returns at the first result other than NotComplete,
    // keeping the rest for the next call. The deadline is checked only once the buffer is empty,
    // so bytes already read are still assembled after it passes. It returns nullopt only when the
    // deadline has passed and nothing is pending.
    std::optional<Frame> next()
    {
        // The deadline is per call, so each frame gets its own full kBoundMs rather than sharing
        // one budget.
        const QDeadlineTimer deadline(kBoundMs);
        for (;;) {
            while (!m_pending.isEmpty()) {
                const char byte = m_pending.front();
                m_pending.remove(0, 1);
                const FeedResult result = m_assembler.feed(byte);
                if (result != FeedResult::NotComplete)
                    return Frame{result, m_assembler.text()};
            }
            if (deadline.hasExpired())
                return std::nullopt;
            // A read may return nothing after timing out; the loop then checks the deadline again.
            m_pending = m_readSome(int(deadline.remainingTime()));
        }
    }

private:
    ReadSome m_readSome;
    // The assembler keeps its state between calls, so a frame that arrives across several reads is
    // joined.
    ReplyAssembler m_assembler;
    QByteArray m_pending;
};

// One link to the simulator: bytes out, frames in.
class Link
{
public:
    // Links are held through std::unique_ptr<Link>, so this virtual destructor lets PtyLink close
    // its descriptor.
    virtual ~Link() = default;
    virtual bool send(const QByteArray &bytes) = 0;
    std::optional<Frame> next() { return m_reader.next(); }

protected:
    explicit Link(FrameReader::ReadSome readSome)
        : m_reader(std::move(readSome))
    {
    }

private:
    FrameReader m_reader;
};

class TcpLink : public Link
{
public:
    // The lambda touches m_socket only when next() runs, which happens after the constructor has
    // finished.
    TcpLink(const QString &host, quint16 port)
        : Link([this](int timeoutMs) {
              // Waits only when nothing is buffered; readAll then returns whatever has arrived,
              // possibly nothing.
              if (m_socket.bytesAvailable() == 0)
                  m_socket.waitForReadyRead(timeoutMs);
              return m_socket.readAll();
          })
    {
        m_socket.connectToHost(host, port);
        // A failed connect is remembered, so send() returns false instead of writing to an
        // unconnected socket.
        m_connected = m_socket.waitForConnected(kBoundMs);
    }

    bool send(const QByteArray &bytes) override
    {
        // Succeeds only if the socket is connected, every byte was accepted, and the bytes were
        // flushed within the bound.
        return m_connected && m_socket.write(bytes) == bytes.size() && m_socket.waitForBytesWritten(kBoundMs);
    }

    // Exposed so the drop test can inspect the connection state and any buffered reply.
    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    bool m_connected = false;
};

class PtyLink : public Link
{
public:
    explicit PtyLink(const QString &device)
        : Link([this](int timeoutMs) {
              pollfd ready{m_fd, POLLIN, 0};
              char buffer[2048];
              // Anything but exactly one ready descriptor, whether timeout or error, yields an
              // empty read so FrameReader re-checks its deadline.
              if (::poll(&ready, 1, timeoutMs) != 1)
                  return QByteArray();
              const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
              // End of file or a read error also gives an empty result.
              return got > 0 ? QByteArray(buffer, int(got)) : QByteArray();
          }),
          m_fd(::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY))
    {
    }
    ~PtyLink() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool send(const QByteArray &bytes) override
    {
        // A short write counts as failure, just as a failed open (m_fd of -1) does.
        return m_fd >= 0 && ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

private:
    int m_fd;
};

// Reads a JSON object mapping uid to count. A value that is not an integer becomes -1 so it cannot
// match an expected count. A missing or unparsable file fails the expectation and gives an empty
// map.
QMap<QString, int> readCountFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    QMap<QString, int> counts;
    for (auto it = json.begin(); it != json.end(); ++it)
        counts.insert(it.key(), it.value().toInt(-1));
    return counts;
}

// name becomes the test name suffix, pty chooses the link type, and faults are extra simulator
// options.
struct LinkSetup
{
    const char *name;
    bool pty;
    QStringList faults;
};

class SimProcess : public ::testing::TestWithParam<LinkSetup>
{};

// Stray bytes and bad requests first: had any of them been answered, its
// reply would come before the acknowledgement. Then the count of readings
// the simulator reports must be exactly the readings that arrived intact.
TEST_P(SimProcess, AnswersEveryGoodRequestAndCountsWhatArrivedIntact)
{
    if (!ReaderSimProcess::available())
        GTEST_SKIP() << "PLOVA_READER_SIM is not set";
    const LinkSetup &setup = GetParam();
    // Uses a fresh folder per run, and the pty symlink is placed beside the count file.
    const QString countFile = test::freshFolder("sim") + "/counts.json";
    QStringList arguments =
        kTags + setup.faults + QStringList{"--extra", "0.1", "--seed", "3", "--count-file", countFile};
    const QString linkPath = QFileInfo(countFile).path() + "/reader";
    // Port 0 lets the system choose a port, which tcpHost() and tcpPort() then report from the
    // running process.
    arguments << (setup.pty ? QStringList{"--pty", "--link", linkPath} : QStringList{"--tcp", "127.0.0.1:0"});
    ReaderSimProcess sim;
    ASSERT_TRUE(sim.start(arguments)) << sim.errorOutput().toStdString();

    std::unique_ptr<Link> link;
    if (setup.pty)
        link = std::make_unique<PtyLink>(linkPath);
    else
        link = std::make_unique<TcpLink>(sim.tcpHost(), sim.tcpPort());

    // Stray bytes, a bad request and noise are sent in one write ahead of the A0 request. Because
    // a reply to any of them would arrive first, the first frame must be the acknowledgement.
    ASSERT_TRUE(link->send(QByteArray("\x01"
                                      "C00\r")
                           + buildRequest("ZZ") + "noise\r\x01" + buildRequest("A0")));
    const std::optional<Frame> ack = link->next();
    ASSERT_TRUE(ack.has_value());
    // A length of 22 with "I" at index 2 is what identifies the acknowledgement here.
    EXPECT_EQ(ack->text.size(), 22);
    EXPECT_EQ(ack->text.mid(2, 1), "I");

    QMap<QString, int> intact;
    int frames = 0;
    // Each of the 90 polls must bring back some frame. Frames that are not Valid, do not decode,
    // or decode with kind 0 are not counted as intact.
    for (int i = 0; i < 90; ++i) {
        ASSERT_TRUE(link->send(buildRequest("C")));
        const std::optional<Frame> frame = link->next();
        ASSERT_TRUE(frame.has_value()) << "poll " << i;
        ++frames;
        if (frame->result != FeedResult::Valid)
            continue;
        const std::optional<TagReport> report = decodeTagReport(frame->text);
        if (!report || report->kind == 0)
            continue;
        ++intact[report->uid];
        EXPECT_NEAR(report->temperature, kTemperatures.value(report->uid), 0.005) << report->uid.toStdString();
    }
    EXPECT_EQ(frames, 90);

    // The count file is read only after the process has exited.
    EXPECT_TRUE(sim.stop()) << "SIGTERM ends it with status 0";
    const QMap<QString, int> counted = readCountFile(countFile);
    // intact.value() gives 0 for a uid that never arrived intact, and that must still match the
    // count the simulator reports for it.
    EXPECT_EQ(counted.keys(), kTemperatures.keys());
    for (const QString &uid : kTemperatures.keys())
        EXPECT_EQ(counted.value(uid), intact.value(uid)) << uid.toStdString();
}

// The name lambda gives each case a readable suffix such as Tcp or PtySplitNoisy.
INSTANTIATE_TEST_SUITE_P(
    Links, SimProcess,
    ::testing::Values(LinkSetup{"Tcp", false, {}}, LinkSetup{"Pty", true, {}},
                      LinkSetup{"TcpSplitNoisy", false, {"--split", "1", "--noise", "1"}},
                      LinkSetup{"PtySplitNoisy", true, {"--split", "1", "--noise", "1"}},
                      LinkSetup{
                          "TcpSpoilt", false, {"--bad-check", "0.2", "--lower-check", "0.2", "--bad-hex", "0.2"}}),
    [](const ::testing::TestParamInfo<LinkSetup> &info) { return std::string(info.param.name); });

TEST(SimProcessFaults, DropClosesTheConnectionAndTheNextOneIsServedAlike)
{
    if (!ReaderSimProcess::available())
        GTEST_SKIP() << "PLOVA_READER_SIM is not set";
    ReaderSimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp", "127.0.0.1:0", "--drop", "1"})) << sim.errorOutput().toStdString();
    // Two connections in turn show that after one is dropped the next is accepted and treated the
    // same way.
    for (int connection = 0; connection < 2; ++connection) {
        TcpLink link(sim.tcpHost(), sim.tcpPort());
        ASSERT_TRUE(link.send(buildRequest("C"))) << connection;
        // The close may already have been seen while the write was being flushed; the test waits
        // only if the socket is still connected.
        if (link.socket().state() != QAbstractSocket::UnconnectedState) {
            EXPECT_TRUE(link.socket().waitForDisconnected(kBoundMs)) << connection;
        }
        // A dropped request must leave no reply bytes behind.
        EXPECT_EQ(link.socket().bytesAvailable(), 0);
    }
    EXPECT_TRUE(sim.stop());
}

TEST(SimProcessFaults, RestartBringsUpANewPtyBehindTheLink)
{
    if (!ReaderSimProcess::available())
        GTEST_SKIP() << "PLOVA_READER_SIM is not set";
    const QString linkPath = test::freshFolder("sim") + "/reader";
    ReaderSimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--link", linkPath, "--restart", "0.3:0.2"})) << sim.errorOutput().toStdString();
    // The device number may come back the same: the old one is free again.
    const std::optional<QString> second = sim.waitForLine("pty: ");
    ASSERT_TRUE(second.has_value());
    // The symlink must point at the device named in the awaited line, and a request through it
    // must be acknowledged.
    EXPECT_EQ(QFileInfo(linkPath).symLinkTarget(), *second);
    PtyLink link(linkPath);
    ASSERT_TRUE(link.send(buildRequest("A0")));
    const std::optional<Frame> ack = link.next();
    ASSERT_TRUE(ack.has_value());
    EXPECT_EQ(ack->result, FeedResult::Valid);
    EXPECT_EQ(ack->text.size(), 22);

    EXPECT_TRUE(sim.stop());
    // stop() must also remove the symlink the simulator created.
    EXPECT_FALSE(QFileInfo::exists(linkPath)) << "the link goes with the simulator";
}

TEST(SimProcessExit, SigintEndsItCleanlyAndBadOptionsAreRefused)
{
    if (!ReaderSimProcess::available())
        GTEST_SKIP() << "PLOVA_READER_SIM is not set";
    QProcess refused;
    refused.start(test::readerSimPath(), {"--bad-check", "2"});
    ASSERT_TRUE(refused.waitForFinished(kBoundMs));
    // A refused option value must end the process with exit code 2 and a message that mentions
    // --help.
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_TRUE(refused.readAllStandardError().contains("--help"));

    QProcess sim;
    sim.start(test::readerSimPath(), {"--tcp", "127.0.0.1:0", "--print-counts"});
    QByteArray output;
    const QDeadlineTimer deadline(kBoundMs);
    // Gathers stdout until "ready\n" appears, the deadline passes, or no more output arrives in
    // time.
    while (!output.contains("ready\n") && !deadline.hasExpired() && sim.waitForReadyRead(int(deadline.remainingTime())))
        output += sim.readAllStandardOutput();
    ASSERT_TRUE(output.contains("ready\n"));
    ::kill(pid_t(sim.processId()), SIGINT);
    ASSERT_TRUE(sim.waitForFinished(kBoundMs));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    // Only output not yet read remains, so the text printed after "ready" must begin with the
    // counts.
    EXPECT_TRUE(sim.readAllStandardOutput().startsWith("counts: {"));
}

} // namespace
} // namespace plova::sim
