#pragma once

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace plova::test {

// While this object lives, file permissions hold for the process as they do
// for an ordinary user: a process running as root acts as "nobody" (real and
// effective ids, so access() agrees), keeping root as its saved id to come
// back. A process that is not root stays as it is. ok() is false when the
// switch failed.
class AsUnprivilegedUser
{
public:
    AsUnprivilegedUser()
    {
        if (geteuid() != 0)
            return;
        const passwd *nobody = getpwnam("nobody");
        if (!nobody || setresgid(nobody->pw_gid, nobody->pw_gid, 0) != 0) {
            m_ok = false;
            return;
        }
        m_switched = setresuid(nobody->pw_uid, nobody->pw_uid, 0) == 0;
        m_ok = m_switched;
        if (!m_switched)
            setresgid(0, 0, 0);
    }
    ~AsUnprivilegedUser()
    {
        if (!m_switched)
            return;
        setresuid(0, 0, 0);
        setresgid(0, 0, 0);
    }
    AsUnprivilegedUser(const AsUnprivilegedUser &) = delete;
    AsUnprivilegedUser &operator=(const AsUnprivilegedUser &) = delete;

    bool ok() const { return m_ok; }

private:
    bool m_ok = true;
    bool m_switched = false;
};

} // namespace plova::test
