#pragma once

#include "settings/TagLimits.h"

#include <QHash>
#include <QString>

class QWidget;

namespace plova {

struct AppContext;
class TagMonitor;

// The "Tag Limits" command for one registered tag: the dialog, then a change
// journalled and audited (who, when, before and after) and handed to the
// monitoring loop, which judges the tag by it from its next reading.
void editTagLimits(QWidget &parent, const AppContext &context, TagMonitor *monitor, const QString &uid,
                   const QString &name);

// The tags' own limits as a change of the registered tags finds them; once
// the change is made, the limits that went with their tags are journalled and
// audited as changed to none.
class TagLimitsRemovalRecord
{
public:
    explicit TagLimitsRemovalRecord(const AppContext &context);
    void journalRemoved() const;

private:
    const AppContext &m_context;
    QHash<QString, TagLimits> m_before;
    QHash<QString, QString> m_names; // by upper-case UID
};

} // namespace plova
