#pragma once

namespace plova {

// In memory only: every start begins with these defaults.
struct MonitorSettings
{
    static constexpr int kMinRecords = 50, kMaxRecords = 500;
    static constexpr int kLowMin = 1, kLowMax = 99, kHighMin = 2, kHighMax = 100;

    int maxRecordCount = 100;
    int temperatureLow = 20;
    int temperatureHigh = 30;
    int humidityLow = 40;
    int humidityHigh = 60;
};

} // namespace plova
