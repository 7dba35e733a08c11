#pragma once

namespace plova {

// In memory only: every start begins with these defaults, except subZero
// and gapMinutes, which the settings file keeps (MonitorOptions).
struct MonitorSettings
{
    static constexpr int kMinRecords = 50, kMaxRecords = 500;
    static constexpr int kLowMin = 1, kLowMax = 99, kHighMin = 2, kHighMax = 100;
    // Freezers: with sub-zero temperatures on, the temperature limits reach this far down.
    static constexpr int kSubZeroLowMin = -60, kSubZeroHighMin = -59;
    static constexpr int kDefaultGapMinutes = 5;

    int maxRecordCount = 100;
    int temperatureLow = 20;
    int temperatureHigh = 30;
    int humidityLow = 40;
    int humidityHigh = 60;
    // Temperatures at and below 0 count as readings (see countsAsReading).
    bool subZero = false;
    // Minutes without a reading that the reports and charts call a gap.
    int gapMinutes = kDefaultGapMinutes;
};

} // namespace plova
