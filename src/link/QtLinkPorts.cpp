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

class QtSerialPortIo : public SerialPortIo
{
public:
    QtSerialPortIo()
    {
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

    bool open(const QString &name) override
    {
        m_port.close();
        ++m_opening;
        m_hungUp = false;
        m_port.setPortName(name);
        return m_port.open(QIODevice::ReadWrite);
    }

    void configure(const CommSettings &settings) override
    {
        if (settings.baudRate)
            m_port.setBaudRate(*settings.baudRate);
        if (settings.parity)
            m_port.setParity(qtParity(*settings.parity));
        if (settings.dataBits)
            m_port.setDataBits(QSerialPort::DataBits(*settings.dataBits));
        if (settings.stopBits)
            m_port.setStopBits(qtStopBits(*settings.stopBits));
        m_port.setReadBufferSize(kQueueSize);
    }

    void close() override { m_port.close(); }

    std::optional<qint64> bytesWaiting() override
    {
        if (!m_port.isOpen() || m_hungUp)
            return std::nullopt;
        return m_port.bytesAvailable();
    }

    std::optional<QByteArray> read(qint64 count) override
    {
        QByteArray bytes = m_port.read(count);
        if (bytes.size() != count)
            return std::nullopt;
        return bytes;
    }

    // A port closed after a hang-up takes nothing until it is opened again.
    void write(const QByteArray &bytes) override
    {
        if (!m_port.isOpen())
            return;
        m_port.write(bytes);
        m_port.flush();
    }

    void purgeInput() override
    {
        if (m_port.isOpen())
            m_port.clear(QSerialPort::Input);
    }
    void purgeBoth() override
    {
        if (m_port.isOpen())
            m_port.clear(QSerialPort::AllDirections);
    }

private:
    QSerialPort m_port;
    int m_opening = 0;
    bool m_hungUp = false;
};

class QtTcpClientIo : public TcpClientIo
{
public:
    QtTcpClientIo()
    {
        QObject::connect(&m_socket, &QTcpSocket::connected, &m_socket, [this] {
            // Requests are a few bytes each and wait for their reply.
            m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            m_connected = true;
        });
        QObject::connect(&m_socket, &QTcpSocket::disconnected, &m_socket, [this] { m_connected = false; });
    }

    void connectTo(const QString &host, quint16 port) override
    {
        m_socket.abort();
        m_connected = false;
        m_socket.connectToHost(host, port);
    }

    void close() override
    {
        m_socket.abort();
        m_connected = false;
    }

    State state() const override
    {
        if (m_connected && m_socket.state() == QAbstractSocket::ConnectedState)
            return State::Connected;
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            return State::Unconnected;
        return State::Connecting;
    }

    qint64 send(const QByteArray &bytes) override
    {
        const qint64 taken = m_socket.write(bytes);
        m_socket.flush();
        return taken;
    }

    qint64 bytesWaiting() override { return m_socket.bytesAvailable(); }
    QByteArray readAll() override { return m_socket.readAll(); }

private:
    QTcpSocket m_socket;
    bool m_connected = false;
};

} // namespace

LinkPorts qtLinkPorts()
{
    return {[] { return std::make_unique<QtSerialPortIo>(); }, [] { return std::make_unique<QtTcpClientIo>(); }};
}

} // namespace plova
