#pragma once

#include "registry/TagRegistry.h"

#include <QList>

namespace plova {

struct AppContext;
struct ClearOutcome;

// The registered tags as the main window loads them, for an audit of a
// change to them.
QList<TagEntry> registeredTags(const AppContext &context);

// The tag window's save: a row per tag registered, renamed or removed
// (subject its UID, values its name).
void auditTagEdits(const AppContext &context, const QList<TagEntry> &before, const QList<TagEntry> &after);

// A clear of the registered tags, what ("clear", "clear all") with the tags
// before and after as "name,UID" joined by "; ".
void auditTagsCleared(const AppContext &context, const QString &what, const QList<TagEntry> &before,
                      const QList<TagEntry> &after);

// The main window's Clear: the data log emptied, when it was, with the
// readings it held; then the tags cleared. Both after the emptying, so the
// chain started afresh begins with them.
void auditClearAll(const AppContext &context, const QList<TagEntry> &before, const ClearOutcome &outcome);

} // namespace plova
