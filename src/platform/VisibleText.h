#pragma once

#include <QString>

namespace plova {

// The text with every control character made visible: C0 controls and DEL as
// their Unicode control pictures ("␀", "␉", "␡"), the other controls and the
// line and paragraph separators as "�". Names come from a settings file
// anyone can edit; a NUL ends a C string (a service line lost its rest and
// its newline), a newline splits an event line in two, and window titles
// and grid cells cut or hide them.
QString visibleText(const QString &text);

} // namespace plova
