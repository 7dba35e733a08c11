#pragma once

#include "ReaderEngine.h"
#include "RequestParser.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace plova::sim {

class Peer;
class SendCount;

// Serves one peer: picks its requests out of the byte stream, asks the
// engine for each reply and plays the replies back one after the other, with
// their delays and pieces. A reading is counted only once its last byte has
// been handed to the operating system.
class Conversation : public QObject
{
    Q_OBJECT

public:
    using Responder = std::function<ReplyPlan(const QByteArray &command)>;

    Conversation(Peer *peer, Responder responder, SendCount &counts, QObject *parent = nullptr);

private:
    void onReceived(const QByteArray &bytes);
    void onDelivered(qint64 total);
    void playNext();
    void writeNextPiece();

    struct Counted
    {
        qint64 endsAt;
        QByteArray uid;
    };

    QPointer<Peer> m_peer;
    Responder m_responder;
    SendCount &m_counts;
    RequestParser m_parser;
    QList<ReplyPlan> m_queue;
    QList<QByteArray> m_pieces; // what is left of the reply being played
    int m_gapMs = 0;
    QByteArray m_countedUid;
    QTimer m_timer;
    qint64 m_queued = 0;
    QList<Counted> m_awaiting;
};

} // namespace plova::sim
