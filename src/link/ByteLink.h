#pragma once

#include <QByteArray>
#include <optional>

namespace plova {

// A byte stream to a reader, a serial port or a TCP connection, bound to its
// device or peer when it is made. Reads and writes never block: the link
// asks how many bytes wait and takes exactly those. A serial port opens at
// once or not at all; a connection is made while the link lets events run.
class ByteLink
{
public:
    // Down: a serial port closed or hung up (its status cannot be read), or
    // no connection. Opening: a connection being made.
    enum class State { Down, Opening, Up };

    virtual ~ByteLink() = default;

    // Serial: opens the device, not shared, with its line settings and both
    // queues emptied; false when it cannot. TCP: drops any connection and
    // starts a new one, returning at once.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual State state() = 0;
    // Bytes the stream took, 0 when it took none, -1 on an error.
    virtual qint64 write(const QByteArray &bytes) = 0;
    // Bytes waiting to be read; meaningful while the stream is up.
    virtual qint64 bytesWaiting() = 0;
    // Exactly count bytes, or nullopt when they cannot be read.
    virtual std::optional<QByteArray> read(qint64 count) = 0;
    // Throws away the bytes received and not read.
    virtual void discardInput() = 0;
    // Throws away what is received and, where a driver queues it, what is
    // not sent yet.
    virtual void discardAll() = 0;
};

} // namespace plova
