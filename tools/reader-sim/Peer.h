#pragma once

#include <QByteArray>
#include <QObject>

namespace plova::sim {

// The other end of one link: a TCP connection or the pseudo-terminal.
class Peer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Queues bytes for the peer; Delivered reports when they are out.
    virtual void Write(const QByteArray &bytes) = 0;
    // Ends the link from this side (a TCP connection is closed; a pty has
    // nothing to close and ignores it).
    virtual void Drop() = 0;

signals:
    void Received(const QByteArray &bytes);
    // Bytes handed to the operating system so far, in total.
    void Delivered(qint64 total);
    void Gone();
};

} // namespace plova::sim
