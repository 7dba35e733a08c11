#include "alarm/LoginName.h"

#include <pwd.h>
#include <unistd.h>

namespace plova {

QString loginName()
{
    // The account of the process, not $USER, which anyone can set.
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace plova
