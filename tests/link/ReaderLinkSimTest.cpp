// The link against the simulated reader over real loopback sockets and
// pseudo-terminals, with the Qt event loop as its pump.
#include "codec/FrameCodec.h"
#include "link/QtPump.h"
#include "link/ReaderLink.h"
#include "settings/ActiveReader.h"
#include "support/ReaderSimProcess.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace plova {
namespace {

using test::ReaderSimProcess;

// linkMode picks serial or TCP; address is the host or the device path, and parameter is the port
// number or the line setting.
ActiveReader makeReader(int linkMode, const QString &address, const QString &parameter)
{
    ActiveReader reader;
    reader.key = QStringLiteral("NAME001");
    reader.name = QStringLiteral("Sim");
    reader.linkMode = linkMode;
    reader.address = address;
    reader.parameter = parameter;
    return reader;
}

// A loopback port nobody listens on (free a moment ago).
quint16 unusedPort()
{
    // Port 0 lets the system choose a free port. The server closes when it leaves scope, so
    // nothing holds the port afterwards. Returns 0 when no loopback listener can be opened.
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

class ReaderLinkSim : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test here needs the external simulator process, so without it they are skipped
        // rather than failed.
        if (!ReaderSimProcess::available())
            GTEST_SKIP() << "plova-reader-sim not available (PLOVA_READER_SIM)";
    }

    // Polls until one exchange succeeds; at most tries exchanges.
    bool exchangeWithin(int tries, const QByteArray &command = "C")
    {
        // A failed exchange does not end the loop, so a link that is still recovering gets up to
        // tries chances.
        for (int i = 0; i < tries; ++i) {
            if (link.exchange(command))
                return true;
        }
        return false;
    }

    QtPump pump;
    // link takes pump by reference, so pump is declared first and is built before it.
    ReaderLink link{pump};
};

void expectReplyFrame(const ReplyAssembler &reply)
{
    const QByteArray &text = reply.text();
    // A reply is at least four bytes, starts with STX and ends with CR, and the assembled text
    // must match the length the assembler reports.
    ASSERT_GE(text.size(), 4);
    EXPECT_EQ(text.size(), reply.length());
    EXPECT_EQ(text.front(), kStx);
    EXPECT_EQ(text.back(), kCr);
}

TEST_F(ReaderLinkSim, TcpExchangesOverLoopback)
{
    ReaderSimProcess sim;
    // Port 0 lets the simulator choose its own port, which is read back through tcpPort.
    ASSERT_TRUE(sim.start({"--tcp", "127.0.0.1:0", "--tags", "2"})) << qPrintable(sim.errorOutput());
    const ActiveReader reader = makeReader(TcpMode, sim.tcpHost(), QString::number(sim.tcpPort()));
    ASSERT_TRUE(link.open(reader));
    ASSERT_TRUE(link.exchange("A0"));
    EXPECT_EQ(link.reply().length(), 22); // the start command's acknowledgement
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(link.exchange("C")) << i;
        expectReplyFrame(link.reply());
    }
    link.close();
    EXPECT_TRUE(sim.stop());
}

TEST_F(ReaderLinkSim, TcpParameterThatIsNoNumberUsesPort4001)
{
    if (unusedPort() == 0)
        GTEST_SKIP() << "no loopback";
    {
        // The probe only checks that 4001 is free. It closes at the end of this block so the
        // simulator can bind it.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 4001))
            GTEST_SKIP() << "port 4001 is taken on this machine";
    }
    ReaderSimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp", "127.0.0.1:4001"})) << qPrintable(sim.errorOutput());
    // "abc" is no number, so the link must fall back to 4001, where the simulator listens.
    const ActiveReader reader = makeReader(TcpMode, QStringLiteral("127.0.0.1"), QStringLiteral("abc"));
    ASSERT_TRUE(link.open(reader));
    EXPECT_TRUE(link.exchange("A0"));
}

TEST_F(ReaderLinkSim, RefusedTcpPortFailsAfterTheTimeLimit)
{
    const quint16 port = unusedPort();
    ASSERT_NE(port, 0);
    // Nothing listens on this port, so every connect is refused. The exchange must still last the
    // full TCP limit and end less than 1.5 s after it.
    const ActiveReader reader = makeReader(TcpMode, QStringLiteral("127.0.0.1"), QString::number(port));
    ASSERT_TRUE(link.open(reader));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(link.exchange("C"));
    EXPECT_GE(clock.elapsed(), ReaderLink::kTcpTimeLimit);
    EXPECT_LT(clock.elapsed(), ReaderLink::kTcpTimeLimit + 1500);
}

TEST_F(ReaderLinkSim, DroppedTcpConnectionComesBackByItself)
{
    ReaderSimProcess first;
    ASSERT_TRUE(first.start({"--tcp", "127.0.0.1:0"})) << qPrintable(first.errorOutput());
    // The port is kept so the second simulator can bind the same one.
    const quint16 port = first.tcpPort();
    const ActiveReader reader = makeReader(TcpMode, QStringLiteral("127.0.0.1"), QString::number(port));
    ASSERT_TRUE(link.open(reader));
    ASSERT_TRUE(link.exchange("A0"));
    ASSERT_TRUE(first.stop());

    // The reader comes back on the same port; the link is not opened again,
    // and the next exchange connects within its time limit.
    ReaderSimProcess second;
    ASSERT_TRUE(second.start({"--tcp", QStringLiteral("127.0.0.1:%1").arg(port)})) << qPrintable(second.errorOutput());
    EXPECT_TRUE(link.exchange("C"));
}

TEST_F(ReaderLinkSim, SerialExchangesOverAPseudoTerminal)
{
    ReaderSimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--tags", "2"})) << qPrintable(sim.errorOutput());
    // The simulator reports its pseudo-terminal's device name, and the link opens that device like
    // a serial port.
    ASSERT_FALSE(sim.ptyDevice().isEmpty());
    const ActiveReader reader = makeReader(SerialMode, sim.ptyDevice(), QStringLiteral("115200,n,8,1"));
    ASSERT_TRUE(link.open(reader));
    ASSERT_TRUE(link.exchange("A0"));
    EXPECT_EQ(link.reply().length(), 22);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(link.exchange("C")) << i;
        expectReplyFrame(link.reply());
    }
}

TEST_F(ReaderLinkSim, SerialPortThatDoesNotExistCannotBeOpened)
{
    // freshFolder gives a new folder, so this device path cannot exist.
    const QString missing = test::freshFolder(QStringLiteral("dev")) + QStringLiteral("/ttyUSB9");
    const ActiveReader reader = makeReader(SerialMode, missing, QStringLiteral("115200,n,8,1"));
    EXPECT_FALSE(link.open(reader));
    // After a failed open there is no port, so exchange refuses too.
    EXPECT_FALSE(link.exchange("C"));
}

TEST_F(ReaderLinkSim, SerialReaderThatRestartsIsReadAgain)
{
    const QString path = test::freshFolder(QStringLiteral("pty")) + QStringLiteral("/reader");
    ReaderSimProcess sim;
    // The link opens the fixed path, not the device, so after the restart it has to reach the new
    // device through the same name.
    ASSERT_TRUE(sim.start({"--pty", "--link", path, "--restart", "1:1"})) << qPrintable(sim.errorOutput());
    const QString before = sim.ptyDevice();
    const ActiveReader reader = makeReader(SerialMode, path, QStringLiteral("115200,n,8,1"));
    ASSERT_TRUE(link.open(reader));
    ASSERT_TRUE(link.exchange("A0"));

    // Down for a second; the pty comes back as a new device behind the path.
    const std::optional<QString> after = sim.waitForLine(QStringLiteral("pty: "));
    ASSERT_TRUE(after);
    ASSERT_NE(*after, before);
    // Exchanges may fail while the link notices the lost device and reopens it; up to eight tries
    // are allowed.
    EXPECT_TRUE(exchangeWithin(8));
}

} // namespace
} // namespace plova
