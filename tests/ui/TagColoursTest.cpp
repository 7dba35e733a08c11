/*
 * Checks the colours from tagLineColour by their distance in CIELAB. The lab and distance helpers
 * compute that distance, and the test requires 50 tags whose colours differ from one another, from
 * white and from both limit colours, and which keep away from red and blue hues. A second test
 * runs ChartBinder on a model of 50 series and checks that a separate QListWidget legend lists
 * each tag line with a swatch in its drawn colour.
 */
#include "ui/TagColours.h"
#include "monitor/ChartModel.h"
#include "ui/ChartBinder.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QListWidget>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace plova {
namespace {

// CIELAB of an sRGB colour (D65), where a distance of about 2 is just
// noticeable and 20 or more reads as a different colour.
std::array<double, 3> lab(const QColor &colour)
{
    // Undoes the sRGB transfer curve so that the matrix below works on linear light.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double r = linear(colour.redF()), g = linear(colour.greenF()), b = linear(colour.blueF());
    // Converts linear RGB to XYZ and divides by the D65 white point, so white maps to about 1 on
    // each axis.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    // Cube root above the small threshold and a straight segment below it, so that very dark
    // colours do not blow up.
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// Straight-line distance between two colours in Lab. Identical colours give 0.
double distance(const QColor &a, const QColor &b)
{
    const auto p = lab(a), q = lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

TEST(TagColours, FiftyTagsGetClearlyDistinctColoursAwayFromTheLimitLines)
{
    ASSERT_GE(tagLineColourCount(), 50);
    for (int i = 0; i < 50; ++i) {
        const QColor colour = tagLineColour(i);
        EXPECT_GT(distance(colour, kLowLimitColour), 25) << i;
        EXPECT_GT(distance(colour, kHighLimitColour), 25) << i;
        EXPECT_GT(distance(colour, Qt::white), 25) << i;
        const int hue = colour.hslHue();
        // Excludes hues of 20 or below and 340 or above as too close to red, and 205 to 275 as too
        // close to blue.
        EXPECT_TRUE(hue > 20 && hue < 340) << i << " is reddish";
        EXPECT_TRUE(hue < 205 || hue > 275) << i << " is bluish";
        for (int j = 0; j < i; ++j)
            EXPECT_GT(distance(colour, tagLineColour(j)), 15) << i << " and " << j;
    }
    // The first few, which a small site sees, stand far apart.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < i; ++j)
            EXPECT_GT(distance(tagLineColour(i), tagLineColour(j)), 60) << i << " and " << j;
    // An index equal to the count wraps round to colour 0.
    EXPECT_EQ(tagLineColour(tagLineColourCount()), tagLineColour(0));
}

// With fifty tags every line is listed, in the colour it is drawn in.
TEST(TagColours, TheLegendListsEveryLineInItsColour)
{
    QChartView view;
    ChartParts parts = makeChartParts(&view);
    QListWidget legend;
    parts.legend = &legend;
    ChartModel model;
    for (int i = 0; i < 50; ++i) {
        PointSeries &series = model.addSeries(QStringLiteral("tag%1").arg(i), QStringLiteral("Tag %1").arg(i));
        series.append(1000.0 * i, 20 + i % 7);
    }
    ChartBinder binder(model, parts);
    binder.sync();

    // The legend holds 52 entries, two before the 50 tag lines. Tag i therefore sits at item 2 + i
    // and at series 2 + i, while the chart's own legend is hidden.
    ASSERT_EQ(legend.count(), 52);
    EXPECT_FALSE(parts.chart->legend()->isVisible());
    const QList<QAbstractSeries *> drawn = parts.chart->series();
    for (int i = 0; i < 50; ++i) {
        QListWidgetItem *item = legend.item(2 + i);
        EXPECT_EQ(item->text(), QStringLiteral("Tag %1").arg(i));
        // Samples the centre pixel of a 14 × 14 rendering of the icon, where the swatch colour
        // sits.
        const QColor swatch = item->icon().pixmap(14, 14).toImage().pixelColor(7, 7);
        EXPECT_EQ(swatch, tagLineColour(i)) << i;
        EXPECT_EQ(static_cast<QLineSeries *>(drawn[2 + i])->color(), tagLineColour(i)) << i;
    }
}

} // namespace
} // namespace plova
