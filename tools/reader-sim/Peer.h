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
    virtual void write(const QByteArray &bytes) = 0;
    // Ends the link from this side (a TCP connection is closed; a pty has
    // nothing to close and ignores it).
    virtual void drop() = 0;

signals:
    void received(const QByteArray &bytes);
    // Bytes handed to the operating system so far, in total.
    void delivered(qint64 total);
    void gone();
};

} // namespace plova::sim
