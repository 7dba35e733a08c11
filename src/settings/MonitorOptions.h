#pragma once

namespace plova {

class IniFile;

// The monitoring options the settings file keeps, in a section of their own
// ("Options"); a missing or unreadable entry means the option is off.
bool readSubZero(const IniFile &settings);
// False when the settings file cannot be written.
bool writeSubZero(const IniFile &settings, bool on);

} // namespace plova
