#pragma once

#include <QByteArray>
#include <QList>

namespace plova::sim {

// Picks the request frames (SOH, payload, two uppercase check digits, CR)
// out of the bytes a peer sends. Frames with a wrong check and stray bytes
// are dropped without a trace.
class RequestParser
{
public:
    // The payloads of the valid frames these bytes complete, in order.
    QList<QByteArray> feed(const QByteArray &bytes);

private:
    QByteArray m_frame; // from SOH on; empty outside a frame
};

} // namespace plova::sim
