#pragma once

#include "link/CommSettings.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace plova {

// The serial side of a reader link. Reads and writes never block: the link
// asks how many bytes wait and takes exactly those.
class SerialPortIo
{
public:
    virtual ~SerialPortIo() = default;

    // Opens an existing device for reading and writing, not shared.
    virtual bool open(const QString &name) = 0;
    // Applies the line settings and the queue sizes; results are not examined.
    virtual void configure(const CommSettings &settings) = 0;
    virtual void close() = 0;
    // Bytes waiting on the receive side; nullopt when the port status cannot
    // be read (closed, or closed after the line hung up).
    virtual std::optional<qint64> bytesWaiting() = 0;
    virtual std::optional<QByteArray> read(qint64 count) = 0;
    virtual void write(const QByteArray &bytes) = 0;
    virtual void purgeInput() = 0;
    virtual void purgeBoth() = 0;
};

// The TCP side of a reader link: a non-blocking client whose connect and
// disconnect arrive while the link lets events run. Errors are swallowed.
class TcpClientIo
{
public:
    enum class State { Unconnected, Connecting, Connected };

    virtual ~TcpClientIo() = default;

    // Starts connecting and returns at once; drops any earlier connection.
    virtual void connectTo(const QString &host, quint16 port) = 0;
    virtual void close() = 0;
    virtual State state() const = 0;
    // Bytes the socket took, 0 when it took none, -1 on an error.
    virtual qint64 send(const QByteArray &bytes) = 0;
    virtual qint64 bytesWaiting() = 0;
    virtual QByteArray readAll() = 0;
};

// Makes a fresh port of each kind; a link holds at most one at a time.
struct LinkPorts
{
    std::function<std::unique_ptr<SerialPortIo>()> serial;
    std::function<std::unique_ptr<TcpClientIo>()> tcp;
};

// Ports over Qt Serial Port and QTcpSocket.
LinkPorts qtLinkPorts();

} // namespace plova
