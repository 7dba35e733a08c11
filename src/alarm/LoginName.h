#pragma once

#include <QString>

namespace plova {

// The login name of the user running the program, as the journal names the
// operator; empty when it cannot be found.
QString loginName();

} // namespace plova
