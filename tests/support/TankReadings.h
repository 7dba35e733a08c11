#pragma once

// Readings of one tank probe as the monitoring loop hands them to a tag
// chart: the texts the loop formats, and the tag's extremes grown first.
// Header-only: the tests that use it link the monitor library themselves.

#include "monitor/ChartText.h"
#include "monitor/Extremes.h"
#include "monitor/TagChartView.h"

#include <QDateTime>
#include <QString>

namespace plova::test {

struct TankReadings
{
    QDateTime start{QDate(2024, 3, 1), QTime(10, 0, 0)};
    Extremes temperatureExtremes;
    Extremes humidityExtremes;
    // Temperatures at and below 0 count, as with "Sub-zero temperatures" on.
    bool subZero = false;

    TagChartReading at(double temperature, double humidity, int second)
    {
        TagChartReading reading;
        reading.uid = "E00401000000AB01";
        reading.name = "Tank1";
        reading.temperature = temperature;
        reading.humidity = humidity;
        reading.temperatureText = QString::asprintf("%3.2f", temperature);
        reading.humidityText = humidity > 0 ? QString::asprintf("%3.2f%%", humidity) : QString();
        reading.now = Moment::of(start.addSecs(second));
        if (temperature > 0 || subZero) {
            temperatureExtremes.include(temperature);
            reading.temperatureExtremes = temperatureExtremes;
        }
        if (humidity > 0) {
            humidityExtremes.include(humidity);
            reading.humidityExtremes = humidityExtremes;
        }
        return reading;
    }
};

} // namespace plova::test
