#pragma once

namespace plova {

// Whether a stored value is a reading: charted, taken into the extremes,
// titles, axes and figures, compared with the limits and counted. A 0 marks
// "no value" (the humidity of a tag without a humidity sensor), so only
// values above 0 count; with sub-zero temperatures on, a temperature counts
// whatever its sign. The monitoring loop and the reports both go by this
// rule, so they see the same readings.
inline bool countsAsTemperature(double value, bool subZero) { return value > 0 || subZero; }
inline bool countsAsHumidity(double value) { return value > 0; }

} // namespace plova
