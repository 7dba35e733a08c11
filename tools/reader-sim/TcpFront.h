#pragma once

#include "Conversation.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

namespace plova::sim {

class SendCount;

// The reader's network side: any number of TCP connections at once, each
// with its own conversation.
class TcpFront : public QObject
{
    Q_OBJECT

public:
    TcpFront(Conversation::Responder responder, SendCount &counts, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const { return m_port; }
    QHostAddress address() const { return m_address; }

    // Closes every connection and stops listening for `ms`; listens on the
    // same port again afterwards.
    void goDown(int ms);
    void shutdown();

private:
    void onNewConnection();
    void closeAll();
    void listenAgain();

    Conversation::Responder m_responder;
    SendCount &m_counts;
    QTcpServer m_server;
    QHostAddress m_address;
    quint16 m_port = 0;
    QTimer m_downTimer;
    QList<QPointer<QTcpSocket>> m_sockets;
};

} // namespace plova::sim
