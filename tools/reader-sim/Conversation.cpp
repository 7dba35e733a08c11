/*
 * Turns a peer's incoming bytes into queued ReplyPlans and plays them one at a time. playNext arms
 * the single-shot timer with a plan's delay, each timeout writes one piece with the plan's gap
 * between pieces, and the last piece leads on to the next plan. A counted plan records the stream
 * offset of its last byte, and SendCount is credited once delivered reaches that offset.
 */
#include "Conversation.h"

#include "Peer.h"
#include "SendCount.h"

namespace plova::sim {

Conversation::Conversation(Peer *peer, Responder responder, SendCount &counts, QObject *parent)
    : QObject(parent),
      m_peer(peer),
      m_responder(std::move(responder)),
      m_counts(counts)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Conversation::writeNextPiece);
    connect(peer, &Peer::received, this, &Conversation::onReceived);
    connect(peer, &Peer::delivered, this, &Conversation::onDelivered);
}

void Conversation::onReceived(const QByteArray &bytes)
{
    for (const QByteArray &command : m_parser.feed(bytes))
        m_queue.append(m_responder(command));
    // Starting only when nothing is playing keeps two replies from interleaving their pieces.
    if (m_pieces.isEmpty() && !m_timer.isActive())
        playNext();
}

void Conversation::playNext()
{
    while (!m_queue.isEmpty() && m_peer) {
        ReplyPlan plan = m_queue.takeFirst();
        if (plan.closeConnection) {
            m_queue.clear();
            m_peer->drop();
            return;
        }
        if (plan.pieces.isEmpty())
            continue;
        m_pieces = plan.pieces;
        m_gapMs = plan.gapMs;
        m_countedUid = plan.countedUid;
        m_timer.start(plan.delayMs);
        return;
    }
}

void Conversation::writeNextPiece()
{
    if (!m_peer || m_pieces.isEmpty())
        return;
    const QByteArray piece = m_pieces.takeFirst();
    m_queued += piece.size();
    if (m_pieces.isEmpty() && !m_countedUid.isEmpty())
        m_awaiting.append({m_queued, m_countedUid});
    m_peer->write(piece);
    if (!m_pieces.isEmpty())
        m_timer.start(m_gapMs);
    else
        playNext();
}

void Conversation::onDelivered(qint64 total)
{
    // For example, entries ending at 10 and 25 with a total of 20 credit only the first; the
    // second waits for a later total.
    while (!m_awaiting.isEmpty() && m_awaiting.front().endsAt <= total)
        m_counts.add(m_awaiting.takeFirst().uid);
}

} // namespace plova::sim
