#pragma once

namespace plova {

class IniFile;

// The monitoring options the settings file keeps, in a section of their own
// ("Options"); a missing or unreadable entry means the option is off.
bool readSubZero(const IniFile &settings);
// False when the settings file cannot be written.
bool writeSubZero(const IniFile &settings, bool on);

// How many minutes without a reading make a span "not monitored" in the
// reports and charts (section "Report", key "GapMinutes"; 1 to 1440,
// MonitorSettings::kDefaultGapMinutes when unset). A tag read more slowly
// than a fifth of this gets five times its usual span.
int readGapMinutes(const IniFile &settings);

} // namespace plova
