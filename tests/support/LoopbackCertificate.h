#pragma once

#include <QString>

namespace plova::test {

// A key and a self-signed certificate for 127.0.0.1 made with openssl in
// folder, as "<folder>/server.key" and "<folder>/server.pem"; false when
// openssl fails.
bool makeLoopbackCertificate(const QString &folder);

} // namespace plova::test
