#pragma once

// An alarm event as the journal tests record it: a tag's temperature above
// its high limit, or, without a UID, an event of the reader link.
// Header-only: the tests that use it link the data log library themselves.

#include "datalog/AlarmEvent.h"

namespace plova::test {

inline AlarmEvent journalEvent(AlarmKind kind, const QString &uid, const QString &name, const QDateTime &time,
                               const QString &detail = QString())
{
    AlarmEvent e;
    e.time = time;
    e.uid = uid;
    e.name = name;
    e.kind = kind;
    e.quantity = uid.isEmpty() ? AlarmQuantity::None : AlarmQuantity::Temperature;
    e.bound = uid.isEmpty() ? AlarmBound::None : AlarmBound::High;
    if (!uid.isEmpty())
        e.value = 31.5;
    e.limit = 30;
    e.operatorName = QStringLiteral("anna");
    e.detail = detail;
    return e;
}

} // namespace plova::test
