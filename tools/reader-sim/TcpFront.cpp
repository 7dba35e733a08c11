/*
 * Serves the engine's replies over TCP to any number of clients at once. Each accepted socket gets
 * a TcpPeer that turns socket signals into Peer signals, plus its own Conversation created with
 * the peer as parent. goDown closes the server and every tracked socket, then the single-shot
 * timer calls listenAgain on the same address and port, retrying every 100 ms until the bind
 * succeeds. shutdown stops that timer before closing, so a pending relisten cannot reopen the
 * server afterwards.
 */
#include "TcpFront.h"

#include "Peer.h"

#include <QTcpSocket>

namespace plova::sim {

namespace {

constexpr int kRelistenRetryMs = 100;

class TcpPeer : public Peer
{
public:
    explicit TcpPeer(QTcpSocket *socket)
        : Peer(socket),
          m_socket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { emit received(m_socket->readAll()); });
        // delivered carries the running total of bytes written on this socket, not the size of the
        // latest chunk: 10 then 5 bytes emit 10 and then 15.
        connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) {
            m_delivered += bytes;
            emit delivered(m_delivered);
        });
        connect(socket, &QTcpSocket::disconnected, this, &Peer::gone);
    }

    void write(const QByteArray &bytes) override { m_socket->write(bytes); }
    void drop() override
    {
        // abort closes at once and discards unsent data; the deletion is deferred because drop may
        // be called from inside one of this socket's own signals.
        m_socket->abort();
        m_socket->deleteLater();
    }

private:
    QTcpSocket *m_socket;
    qint64 m_delivered = 0;
};

} // namespace

TcpFront::TcpFront(Conversation::Responder responder, SendCount &counts, QObject *parent)
    : QObject(parent),
      m_responder(std::move(responder)),
      m_counts(counts)
{
    m_downTimer.setSingleShot(true);
    connect(&m_downTimer, &QTimer::timeout, this, &TcpFront::listenAgain);
    connect(&m_server, &QTcpServer::newConnection, this, &TcpFront::onNewConnection);
}

bool TcpFront::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (!m_server.listen(address, port)) {
        if (error)
            *error = m_server.errorString();
        return false;
    }
    m_address = address;
    // Stored so that listenAgain rebinds to exactly this port, even when the requested port was 0.
    m_port = m_server.serverPort();
    return true;
}

void TcpFront::onNewConnection()
{
    // Sockets already deleted after their disconnect leave null pointers; pruning them here keeps
    // the list from growing with every connection.
    m_sockets.removeIf([](const QPointer<QTcpSocket> &socket) { return socket.isNull(); });
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Each reply goes out when it is written, as a reader's would.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto *peer = new TcpPeer(socket);
        new Conversation(peer, m_responder, m_counts, peer);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        m_sockets.append(socket);
    }
}

void TcpFront::closeAll()
{
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
    }
    m_sockets.clear();
}

void TcpFront::goDown(int ms)
{
    m_server.close();
    closeAll();
    m_downTimer.start(ms);
}

void TcpFront::listenAgain()
{
    // A failed rebind, for example while the port is still held, is retried every kRelistenRetryMs
    // with no limit on attempts.
    if (!m_server.listen(m_address, m_port))
        m_downTimer.start(kRelistenRetryMs);
}

void TcpFront::shutdown()
{
    m_downTimer.stop();
    m_server.close();
    closeAll();
}

} // namespace plova::sim
