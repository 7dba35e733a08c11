#pragma once

#include "registry/TagRegistry.h"

#include <QList>

namespace plova {

struct AppContext;
struct ClearOutcome;

// The registered tags as the main window loads them, for an audit of a
// change to them.
QList<TagEntry> registeredTags(const AppContext &context);

// The tag window's save and Clear All: a row per tag registered, renamed or
// removed (subject its UID, values its name).
void auditTagEdits(const AppContext &context, const QList<TagEntry> &before, const QList<TagEntry> &after);

// The main window's Clear, what "clear" or "clear all" as it was given: the
// data log emptied, when it was, with the readings it held; then the tags
// before and after as "name,UID" joined by "; ". Both after the emptying,
// so the chain started afresh begins with them.
void auditClear(const AppContext &context, const QString &what, const QList<TagEntry> &before,
                const ClearOutcome &outcome);

} // namespace plova
