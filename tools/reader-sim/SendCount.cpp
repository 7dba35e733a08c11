/*
 * Keeps a count per UID and saves it as an indented JSON object through QSaveFile. The constructor
 * lists each given UID at zero so it appears in the output even if never sent, while add also
 * creates an entry for any other UID.
 */
#include "SendCount.h"

#include <QJsonDocument>
#include <QSaveFile>

namespace plova::sim {

SendCount::SendCount(const QList<QByteArray> &uids)
{
    for (const QByteArray &uid : uids)
        m_counts.insert(uid, 0);
}

void SendCount::add(const QByteArray &uid) { ++m_counts[uid]; }

QJsonObject SendCount::toJson() const
{
    QJsonObject json;
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
        json.insert(QString::fromLatin1(it.key()), it.value());
    return json;
}

bool SendCount::writeFile(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(toJson()).toJson(QJsonDocument::Indented));
    return file.commit();
}

} // namespace plova::sim
