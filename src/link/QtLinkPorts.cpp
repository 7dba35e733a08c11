#include "link/LinkPorts.h"

#include <QSerialPort>
#include <QTcpSocket>

namespace plova {

namespace {

// The driver's queues are this long on each side.
constexpr qint64 kQueueSize = 2048;

QSerialPort::Parity qtParity(Parity parity)
{
    switch (parity) {
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::Mark:
        return QSerialPort::MarkParity;
    case Parity::Space:
        return QSerialPort::SpaceParity;
    case Parity::None:
        break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits qtStopBits(StopBits stopBits)
{
    switch (stopBits) {
    case StopBits::OneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case StopBits::Two:
        return QSerialPort::TwoStop;
    case StopBits::One:
        break;
    }
    return QSerialPort::OneStop;
}

class QtSerialLink : public ByteLink
{
public:
    QtSerialLink(const QString &device, const CommSettings &settings)
        : m_settings(settings)
    {
        m_port.setPortName(device);
        // A port that hangs up reports a read error over and over while it
        // stays open. It is closed once control is back in the event loop
        // (not inside the port's own notification), and the link reopens it.
        QObject::connect(&m_port, &QSerialPort::errorOccurred, &m_port, [this](QSerialPort::SerialPortError error) {
            if ((error != QSerialPort::ReadError && error != QSerialPort::ResourceError) || m_hungUp)
                return;
            m_hungUp = true;
            QMetaObject::invokeMethod(
                &m_port,
                [this, opening = m_opening] {
                    if (opening == m_opening)
                        m_port.close();
                },
                Qt::QueuedConnection);
        });
    }

    // Line settings and queue sizes are applied without examining results.
    bool open() override
    {
        m_port.close();
        ++m_opening;
        m_hungUp = false;
        if (!m_port.open(QIODevice::ReadWrite))
            return false;
        configure();
        m_port.clear(QSerialPort::AllDirections);
        return true;
    }

    void close() override { m_port.close(); }

    State state() override { return m_port.isOpen() && !m_hungUp ? State::Up : State::Down; }

    // A port closed after a hang-up takes nothing until it is opened again.
    qint64 write(const QByteArray &bytes) override
    {
        if (!m_port.isOpen())
            return -1;
        const qint64 taken = m_port.write(bytes);
        m_port.flush();
        return taken;
    }

    qint64 bytesWaiting() override { return m_port.bytesAvailable(); }

    std::optional<QByteArray> read(qint64 count) override
    {
        QByteArray bytes = m_port.read(count);
        if (bytes.size() != count)
            return std::nullopt;
        return bytes;
    }

    void discardInput() override
    {
        if (m_port.isOpen())
            m_port.clear(QSerialPort::Input);
    }
    void discardAll() override
    {
        if (m_port.isOpen())
            m_port.clear(QSerialPort::AllDirections);
    }

private:
    void configure()
    {
        if (m_settings.baudRate)
            m_port.setBaudRate(*m_settings.baudRate);
        if (m_settings.parity)
            m_port.setParity(qtParity(*m_settings.parity));
        if (m_settings.dataBits)
            m_port.setDataBits(QSerialPort::DataBits(*m_settings.dataBits));
        if (m_settings.stopBits)
            m_port.setStopBits(qtStopBits(*m_settings.stopBits));
        m_port.setReadBufferSize(kQueueSize);
    }

    QSerialPort m_port;
    CommSettings m_settings;
    int m_opening = 0;
    bool m_hungUp = false;
};

// Connects and disconnects while the link lets events run; errors are
// swallowed.
class QtTcpLink : public ByteLink
{
public:
    QtTcpLink(const QString &host, quint16 port)
        : m_host(host),
          m_peerPort(port)
    {
        QObject::connect(&m_socket, &QTcpSocket::connected, &m_socket, [this] {
            // Requests are a few bytes each and wait for their reply.
            m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            m_connected = true;
        });
        QObject::connect(&m_socket, &QTcpSocket::disconnected, &m_socket, [this] { m_connected = false; });
    }

    bool open() override
    {
        close();
        m_socket.connectToHost(m_host, m_peerPort);
        return true;
    }

    void close() override
    {
        m_socket.abort();
        m_connected = false;
    }

    State state() override
    {
        if (m_connected && m_socket.state() == QAbstractSocket::ConnectedState)
            return State::Up;
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            return State::Down;
        return State::Opening;
    }

    qint64 write(const QByteArray &bytes) override
    {
        const qint64 taken = m_socket.write(bytes);
        m_socket.flush();
        return taken;
    }

    qint64 bytesWaiting() override { return m_socket.bytesAvailable(); }
    std::optional<QByteArray> read(qint64 count) override { return m_socket.read(count); }
    // What the socket sent is gone already.
    void discardInput() override { m_socket.skip(m_socket.bytesAvailable()); }
    void discardAll() override { discardInput(); }

private:
    QTcpSocket m_socket;
    QString m_host;
    quint16 m_peerPort;
    bool m_connected = false;
};

} // namespace

LinkPorts qtLinkPorts()
{
    return {[](const QString &device, const CommSettings &settings) {
                return std::make_unique<QtSerialLink>(device, settings);
            },
            [](const QString &host, quint16 port) { return std::make_unique<QtTcpLink>(host, port); }};
}

} // namespace plova
