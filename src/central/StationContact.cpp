/*
 * Writes a station's heartbeat to centralstation with one upsert: the server's now() as the
 * contact time and the lag as 17-significant-digit text, which round-trips a double and is cast on
 * the server.
 */
#include "central/StationContact.h"

#include "central/PgConnection.h"

namespace plova {

bool noteStationContact(PgConnection &server, const QString &station, double lagSeconds)
{
    return server.exec(QStringLiteral("INSERT INTO centralstation (station, lastcontact, lagseconds)"
                                      " VALUES ($1, now(), $2::double precision) ON CONFLICT (station) DO UPDATE"
                                      " SET lastcontact = excluded.lastcontact, lagseconds = excluded.lagseconds"),
                       {station, QString::number(lagSeconds, 'g', 17)});
}

} // namespace plova
