#pragma once

#include "link/LinkPorts.h"
#include "support/FakePump.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace plova::test {

// An in-memory reader on the virtual clock, reachable as a serial device and
// as a TCP peer through the ports() it makes. Bytes for the link arrive as
// pump jobs, so they show up only while the link waits, as with real ports.
class FakeReaderLine
{
public:
    explicit FakeReaderLine(FakePump &pump)
        : m_pump(pump)
    {
    }

    // Ports bound to this line, for a ReaderLink under test.
    LinkPorts ports();

    // The reader answers each request with answer(command) delayMs after it
    // was written; an empty answer is silence. Without it the reader is mute.
    void answerRequests(std::function<QByteArray(const QByteArray &command)> answer, int delayMs = 0);
    // Bytes that reach the link's side afterMs from now.
    void arrive(const QByteArray &bytes, int afterMs = 0);

    // Serial device behaviour.
    bool deviceExists = true;
    bool statusFails = false;
    // The port reports a hang-up: its status cannot be read until reopened.
    void hangUp() { m_hungUp = true; }
    // More bytes than a reply can hold keep waiting, purged or not.
    bool flooding = false;
    bool readFails = false;
    // The link asked for the port status many times without the clock moving:
    // it was spinning, so the line stopped flooding and failing to let it out.
    bool spunWithoutWaiting() const { return m_spun; }

    // TCP peer behaviour: a connection attempt is settled connectDelayMs
    // after it starts, refused while refuseConnections holds.
    int connectDelayMs = 0;
    bool refuseConnections = false;
    // This many sends take no bytes (the socket reports 0).
    int sendsTakingNothing = 0;
    // The peer closes the connection.
    void dropConnection();

    struct Request
    {
        qint64 at;
        QByteArray bytes;
    };
    const QList<Request> &requests() const { return m_requests; }
    int livePorts() const { return m_livePorts; }
    int serialOpens() const { return m_serialOpens; }
    int connectAttempts() const { return m_connectAttempts; }
    int inputPurges() const { return m_inputPurges; }
    const QString &lastPortName() const { return m_portName; }
    const std::optional<CommSettings> &lastSettings() const { return m_settings; }
    const QString &lastHost() const { return m_host; }
    quint16 lastTcpPort() const { return m_tcpPort; }
    bool connected() const { return m_tcpState == ByteLink::State::Up; }

private:
    friend class FakeSerialLink;
    friend class FakeTcpLink;

    void receive(const QByteArray &bytes);
    void noteStatusPoll();
    QByteArray take(qint64 count);

    FakePump &m_pump;
    std::function<QByteArray(const QByteArray &)> m_answer;
    int m_answerDelay = 0;
    QByteArray m_arrived;
    QList<Request> m_requests;
    int m_livePorts = 0;
    int m_serialOpens = 0;
    int m_connectAttempts = 0;
    int m_inputPurges = 0;
    bool m_serialOpen = false;
    bool m_hungUp = false;
    bool m_spun = false;
    qint64 m_lastPollAt = -1;
    int m_pollsAtOneTime = 0;
    QString m_portName;
    std::optional<CommSettings> m_settings;
    QString m_host;
    quint16 m_tcpPort = 0;
    ByteLink::State m_tcpState = ByteLink::State::Down;
    int m_connection = 0; // bumps on every attempt, so stale outcomes are ignored
};

} // namespace plova::test
