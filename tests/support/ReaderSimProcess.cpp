/*
 * Launches the reader simulator through LineProcess and waits for its "ready" line. Along the way
 * it takes the TCP address and pty device the simulator reports from its start-up lines. It also
 * reads the per-UID counts the simulator leaves in a JSON count file.
 */
#include "support/ReaderSimProcess.h"

#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace plova::test {

bool ReaderSimProcess::available()
{
    const QString path = readerSimPath();
    return !path.isEmpty() && QFileInfo(path).isExecutable();
}

bool ReaderSimProcess::start(const QStringList &arguments, int timeoutMs)
{
    if (!available() || !launch(readerSimPath(), arguments, timeoutMs))
        return false;
    return waitForLine(QStringLiteral("ready"), timeoutMs).has_value();
}

std::map<QString, int> ReaderSimProcess::readCounts(const QString &countFile)
{
    QFile file(countFile);
    std::map<QString, int> counts;
    // A missing file gives an empty map; so does a file that is not a JSON object, since object()
    // is then empty.
    if (!file.open(QIODevice::ReadOnly))
        return counts;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        counts[it.key()] = it.value().toInt();
    return counts;
}

void ReaderSimProcess::noteLine(const QString &line)
{
    if (line.startsWith(QLatin1String("tcp: "))) {
        const QString address = line.mid(5).trimmed();
        // Splitting at the last colon keeps an IPv6 host's own colons: "[::1]:4001" gives host
        // "::1" and port 4001; a port that is not a number gives 0.
        const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
        m_tcpHost = address.left(colon).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        m_tcpPort = address.mid(colon + 1).toUShort();
    } else if (line.startsWith(QLatin1String("pty: "))) {
        m_ptyDevice = line.mid(5).trimmed();
    }
}

} // namespace plova::test
