#pragma once

class QString;
class QWidget;

namespace plova {

struct AppContext;
class TagMonitor;

// The "Tag Limits" command for one registered tag: the dialog, then a change
// journalled (who, when, before and after) and handed to the monitoring loop,
// which judges the tag by it from its next reading.
void editTagLimits(QWidget &parent, const AppContext &context, TagMonitor *monitor, const QString &uid,
                   const QString &name);

} // namespace plova
