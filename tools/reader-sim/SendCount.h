#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

namespace plova::sim {

// Readings of kinds 1 to 3 written in full to a peer, per UID.
class SendCount
{
public:
    explicit SendCount(const QList<QByteArray> &uids = {});

    void add(const QByteArray &uid);
    int of(const QByteArray &uid) const { return m_counts.value(uid); }

    QJsonObject toJson() const;
    // Replaces the file as a whole, so a reader never sees half of it.
    bool writeFile(const QString &path) const;

private:
    QMap<QByteArray, int> m_counts;
};

} // namespace plova::sim
