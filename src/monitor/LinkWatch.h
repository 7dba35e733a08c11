#pragma once

#include <QtGlobal>

namespace plova {

// Whether the reader link is lost: exchanges failing for a set time since the
// last one that succeeded (or the loop's start).
class LinkWatch
{
public:
    enum class Change { None, Lost, Restored };

    void start(qint64 now);
    Change exchanged(bool succeeded, qint64 now, qint64 limitMs);
    bool isLost() const { return m_lost; }

private:
    qint64 m_lastSuccess = 0;
    bool m_lost = false;
};

} // namespace plova
