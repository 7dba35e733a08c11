/*
 * Runs the whole simulated reader around one ReaderEngine. The constructor builds the engine from
 * the config and its tags, seeds the send count with the engine's counted uids, and creates a TCP
 * front, a pty front or both, each forwarding every command to the engine with the seconds since
 * start. start() starts the clock first, then opens the fronts, prints the status lines through
 * Say and arms the outage timers. finish() closes both fronts and then prints or writes the count.
 */
#include "Simulator.h"

#include "PtyFront.h"
#include "TcpFront.h"

#include <QJsonDocument>
#include <QTimer>

namespace plova::sim {

namespace {

// Rounds to the nearest millisecond for the non-negative times used here: 1.2345 s gives
// int(1234.5 + 0.5) = 1235 ms.
int milliseconds(double seconds) { return int(seconds * 1000 + 0.5); }

} // namespace

Simulator::Simulator(const SimConfig &config, Say say, QObject *parent)
    : QObject(parent),
      m_config(config),
      m_say(std::move(say)),
      m_engine(config, tagsOf(config)),
      m_counts(m_engine.countedUids())
{
    // Both fronts share this one responder, so replies from TCP and pty use the same engine state
    // and the same clock as the silences and value profiles.
    const Conversation::Responder responder = [this](const QByteArray &command) {
        return m_engine.reply(command, seconds());
    };
    if (m_config.serveTcp)
        m_tcp = std::make_unique<TcpFront>(responder, m_counts);
    if (m_config.servePty)
        m_pty = std::make_unique<PtyFront>(responder, m_counts, m_config.linkPath);
}

Simulator::~Simulator() = default;

bool Simulator::start(QString *error)
{
    m_clock.start();
    if (m_tcp) {
        QHostAddress address;
        // setAddress accepts only literal addresses; the one host name allowed is "localhost" in
        // any letter case, and it becomes IPv4 loopback.
        if (!address.setAddress(m_config.tcpHost)) {
            if (m_config.tcpHost.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
                *error = QStringLiteral("--tcp: '%1' is not an IP address").arg(m_config.tcpHost);
                return false;
            }
            address = QHostAddress::LocalHost;
        }
        if (!m_tcp->listen(address, m_config.tcpPort, error))
            return false;
        // IPv6 addresses are bracketed so the printed line still splits at the last colon, e.g.
        // "tcp: [::1]:4001".
        const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QStringLiteral("[%1]").arg(address.toString())
                                 : address.toString();
        // port() is the port the server actually bound, so a requested port 0 prints the port the
        // system chose.
        m_say(QStringLiteral("tcp: %1:%2").arg(host).arg(m_tcp->port()));
    }
    if (m_pty && !openPty(error))
        return false;
    for (const VirtualTag &tag : m_engine.tags())
        m_say(QStringLiteral("tag: %1 %2 %3")
                  .arg(QString::fromLatin1(tag.setup().uid))
                  .arg(tag.setup().kind)
                  .arg(tag.setup().name));
    scheduleOutages();
    m_say(QStringLiteral("ready"));
    return true;
}

bool Simulator::openPty(QString *error)
{
    if (!m_pty->open(error))
        return false;
    m_say(QStringLiteral("pty: %1").arg(m_pty->devicePath()));
    return true;
}

void Simulator::scheduleOutages()
{
    // Refusals only take the TCP side down; without a TCP front they are skipped. The timer's
    // context is the front, so the callback cannot run once the front is gone.
    for (const TimeWindow &refusal : std::as_const(m_config.refusals)) {
        if (m_tcp)
            QTimer::singleShot(milliseconds(refusal.at), m_tcp.get(),
                               [this, refusal] { m_tcp->goDown(milliseconds(refusal.seconds)); });
    }
    for (const TimeWindow &restart : std::as_const(m_config.restarts))
        QTimer::singleShot(milliseconds(restart.at), this, [this, restart] { reboot(milliseconds(restart.seconds)); });
}

// The engine restarts first, so the next report of each tag carries the start flag again. The pty
// is reopened after downMs; if that fails the error is only printed and the simulator keeps
// running without a pty.
void Simulator::reboot(int downMs)
{
    m_engine.restart();
    if (m_tcp)
        m_tcp->goDown(downMs);
    if (m_pty) {
        m_pty->close();
        QTimer::singleShot(downMs, this, [this] {
            QString error;
            if (!openPty(&error))
                m_say(QStringLiteral("error: %1").arg(error));
        });
    }
}

bool Simulator::finish(QString *error)
{
    if (m_tcp)
        m_tcp->shutdown();
    if (m_pty)
        m_pty->close();
    // The count goes out as compact JSON, so it stays on a single "counts:" line.
    if (m_config.printCounts)
        m_say(QStringLiteral("counts: ")
              + QString::fromUtf8(QJsonDocument(m_counts.toJson()).toJson(QJsonDocument::Compact)));
    if (!m_config.countFile.isEmpty() && !m_counts.writeFile(m_config.countFile)) {
        *error = QStringLiteral("cannot write %1").arg(m_config.countFile);
        return false;
    }
    return true;
}

} // namespace plova::sim
