#include "LinkWatch.h"

namespace plova {

void LinkWatch::start(qint64 now)
{
    m_lastSuccess = now;
    m_lost = false;
}

LinkWatch::Change LinkWatch::exchanged(bool succeeded, qint64 now, qint64 limitMs)
{
    if (succeeded) {
        m_lastSuccess = now;
        if (!m_lost)
            return Change::None;
        m_lost = false;
        return Change::Restored;
    }
    if (m_lost || now - m_lastSuccess < limitMs)
        return Change::None;
    m_lost = true;
    return Change::Lost;
}

} // namespace plova
