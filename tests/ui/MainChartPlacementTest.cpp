/*
 * Parameterised tests for two placement functions. placeTagChartWindow takes a screen rectangle,
 * the main window's rectangle and its state, and returns rectangles for the main window and the
 * chart, plus a flag saying whether the main window is to be restored. placeAlarmedTagChart takes
 * a screen, an area to keep clear, a wanted size and the top-left corners already taken, and
 * returns one rectangle for a new alarmed chart. Each case is a plain struct row fed through
 * INSTANTIATE_TEST_SUITE_P, and its name field becomes the test's name.
 */
#include "ui/TagChartPlacement.h"

#include <gtest/gtest.h>

using namespace plova;

namespace {

// One case for placeTagChartWindow: the screen, the main window's rectangle and state as given,
// and the two rectangles and the restore flag expected back.
struct PlacementCase
{
    const char *name;
    QRect screen;
    QRect main;
    MainWindowState state;
    QRect expectedMain;
    QRect expectedChart;
    // True only in the maximised rows, where the main window is given half the screen; the Normal
    // and Minimised rows expect it false.
    bool restoreMain;
};

class TagChartPlacementTest : public ::testing::TestWithParam<PlacementCase>
{};

// Maximised cases split the screen into two halves with a margin. On 1280 by 1024 the halves start
// at x 0 and x 640. The main window is expected 630 wide from x 10, and the chart 630 wide from x
// 640, both 974 high from y 5. SecondScreen expects the same shape shifted by that screen's origin
// of 1920.
TEST_P(TagChartPlacementTest, PlacesBothWindows)
{
    const PlacementCase &c = GetParam();
    const TagChartPlacement p = placeTagChartWindow(c.screen, c.main, c.state);
    // The two rectangles and the flag are checked separately, so a failure shows which of the
    // three differs.
    EXPECT_EQ(p.main, c.expectedMain);
    EXPECT_EQ(p.chart, c.expectedChart);
    EXPECT_EQ(p.restoreMain, c.restoreMain);
}

// In Normal1600 the pair is 760 + 620 = 1380 wide. That leaves 1600 - 1380 = 220, half of it 110,
// so the main window goes to x 110 and the chart to 110 + 760 = 870. Vertically, (1200 - 580) / 2
// = 310. In Normal1540 the same sum leaves 160, so x 80 and 840, and (900 - 580) / 2 = 160 for y.
// Minimised1600 leaves the main rectangle as given and expects the chart at 830, 320.
INSTANTIATE_TEST_SUITE_P(Screens, TagChartPlacementTest,
                         ::testing::Values(
                             // Maximised: both halves of the screen, side by side.
                             PlacementCase{"Maximised1280",
                                           {0, 0, 1280, 1024},
                                           {0, 0, 1280, 1024},
                                           MainWindowState::Maximised,
                                           {10, 5, 630, 974},
                                           {640, 5, 630, 974},
                                           true},
                             // Room beside the main window: the pair is centred.
                             PlacementCase{"Normal1600",
                                           {0, 0, 1600, 1200},
                                           {420, 310, 760, 580},
                                           MainWindowState::Normal,
                                           {110, 310, 760, 580},
                                           {870, 310, 620, 580},
                                           false},
                             // Exactly the room needed still goes side by side.
                             PlacementCase{"Normal1540",
                                           {0, 0, 1540, 900},
                                           {0, 0, 760, 580},
                                           MainWindowState::Normal,
                                           {80, 160, 760, 580},
                                           {840, 160, 620, 580},
                                           false},
                             // Too narrow: the chart overlaps the main window, which stays.
                             PlacementCase{"Normal1024",
                                           {0, 0, 1024, 768},
                                           {132, 94, 760, 580},
                                           MainWindowState::Normal,
                                           {132, 94, 760, 580},
                                           {254, 104, 620, 580},
                                           false},
                             PlacementCase{"Minimised1600",
                                           {0, 0, 1600, 1200},
                                           {420, 310, 760, 580},
                                           MainWindowState::Minimised,
                                           {420, 310, 760, 580},
                                           {830, 320, 620, 580},
                                           false},
                             // A second screen to the right keeps its own origin.
                             PlacementCase{"SecondScreen",
                                           {1920, 0, 1280, 1024},
                                           {1920, 0, 1280, 1024},
                                           MainWindowState::Maximised,
                                           {1930, 5, 630, 974},
                                           {2560, 5, 630, 974},
                                           true}),
                         [](const ::testing::TestParamInfo<PlacementCase> &info) {
                             // Each case's name field becomes the test name, so gtest's rule
                             // applies: it may hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// One case for placeAlarmedTagChart: the screen, the main window's command column to keep clear
// (empty when nothing needs avoiding), the wanted size, the corners of charts already open and the
// rectangle expected.
struct CascadeCase
{
    const char *name;
    QRect screen;
    QRect keepClear;
    QSize size;
    // Top-left corners of alarmed charts already shown. The expected result is the first step not
    // in this list, or the starting corner again once every step is taken.
    QList<QPoint> taken;
    QRect expected;
};

class AlarmedTagChartPlacementTest : public ::testing::TestWithParam<CascadeCase>
{};

TEST_P(AlarmedTagChartPlacementTest, CascadesBesideTheCommandColumn)
{
    const CascadeCase &c = GetParam();
    // Only the returned rectangle is compared; the list of taken corners is an input only.
    const QRect placed = placeAlarmedTagChart(c.screen, c.keepClear, c.size, c.taken);
    EXPECT_EQ(placed, c.expected);
    // Beyond the exact rectangle, every result must keep off the column and stay whole on the
    // screen, so a changed case cannot pass by landing on either.
    EXPECT_FALSE(placed.intersects(c.keepClear));
    EXPECT_TRUE(c.screen.contains(placed));
}

// The command column of a 760 by 600 main window centred on 1024 by 768.
const QRect kColumn1024(780, 120, 110, 540);
// Offsets in the cases are written as multiples of this step, so they follow whatever step the
// placement code uses.
constexpr int kStep = kAlarmCascadeStep;

// In RightCornerWhenTheRightIsWider, room left of the column is 650 and room right of it is 1920 -
// 760 = 1160, so the cascade starts at the right corner 1920 - 620 = 1300. That corner is taken,
// so the next window goes one step left and down. In NarrowRoomNarrowsTheWindow only 500 pixels
// lie left of the column, so the width 620 shrinks to 500 and the height 580 is kept.
// FillsAFreedStepFirst expects the lowest free step, one step, ahead of the third.
INSTANTIATE_TEST_SUITE_P(
    Screens, AlarmedTagChartPlacementTest,
    ::testing::Values(
        CascadeCase{"FirstAtTheFreeTopLeftCorner", {0, 0, 1024, 768}, kColumn1024, {620, 600}, {}, {0, 0, 620, 600}},
        CascadeCase{"FourthOneStepFurtherThanTheThird",
                    {0, 0, 1024, 768},
                    kColumn1024,
                    {620, 600},
                    {{0, 0}, {kStep, kStep}, {2 * kStep, 2 * kStep}},
                    {3 * kStep, 3 * kStep, 620, 600}},
        // A window closed in the middle of the cascade leaves its step to
        // the next one.
        CascadeCase{"FillsAFreedStepFirst",
                    {0, 0, 1024, 768},
                    kColumn1024,
                    {620, 600},
                    {{0, 0}, {2 * kStep, 2 * kStep}},
                    {kStep, kStep, 620, 600}},
        // 160 pixels of room hold six steps; a seventh window starts over.
        CascadeCase{"StartsOverWhenEveryStepIsTaken",
                    {0, 0, 1024, 768},
                    kColumn1024,
                    {620, 600},
                    {{0, 0},
                     {kStep, kStep},
                     {2 * kStep, 2 * kStep},
                     {3 * kStep, 3 * kStep},
                     {4 * kStep, 4 * kStep},
                     {5 * kStep, 5 * kStep}},
                    {0, 0, 620, 600}},
        // A main window at the left leaves the wider part on the right: the
        // cascade starts at the top right corner and steps left.
        CascadeCase{"RightCornerWhenTheRightIsWider",
                    {0, 0, 1920, 1080},
                    {650, 30, 110, 540},
                    {620, 600},
                    {{1300, 0}},
                    {1300 - kStep, kStep, 620, 600}},
        CascadeCase{
            "NarrowRoomNarrowsTheWindow", {0, 0, 800, 600}, {500, 0, 110, 600}, {620, 580}, {}, {0, 0, 500, 580}},
        CascadeCase{"MinimisedMainWindowLeavesTheWholeScreen",
                    {1920, 0, 1280, 1024},
                    {},
                    {620, 600},
                    {{1920, 0}},
                    {1920 + kStep, kStep, 620, 600}}),
    [](const ::testing::TestParamInfo<CascadeCase> &info) { return std::string(info.param.name); });

} // namespace
