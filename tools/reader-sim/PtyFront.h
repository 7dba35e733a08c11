#pragma once

#include "Conversation.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace plova::sim {

class PtyPeer;
class SendCount;

// The reader's serial side: a pseudo-terminal in raw mode whose device the
// program opens as its serial port, optionally reached through a symbolic
// link that always points at the current device.
class PtyFront : public QObject
{
    Q_OBJECT

public:
    PtyFront(Conversation::Responder responder, SendCount &counts, QString linkPath, QObject *parent = nullptr);
    ~PtyFront() override;

    // Opens a new pseudo-terminal (closing the old one) and points the link at it.
    bool open(QString *error);
    void close();
    QString devicePath() const { return m_devicePath; }

private:
    bool pointLink(QString *error);
    void removeLink();

    Conversation::Responder m_responder;
    SendCount &m_counts;
    QString m_linkPath;
    QString m_devicePath;
    QPointer<PtyPeer> m_peer;
};

} // namespace plova::sim
