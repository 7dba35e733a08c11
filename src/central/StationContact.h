#pragma once

#include <QString>

namespace plova {

class PgConnection;

// A station's row in centralstation, written at each forwarding pass that
// reaches the server (its heartbeat): the server's time of the contact and
// how many seconds the central readings trail the station's, 0 when none
// waits. Runs in the caller's transaction, if one is open.
bool noteStationContact(PgConnection &server, const QString &station, double lagSeconds);

} // namespace plova
