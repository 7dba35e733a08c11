#include "TagChartPlacement.h"

#include <gtest/gtest.h>

using namespace plova;

namespace {

struct PlacementCase
{
    const char *name;
    QRect screen;
    QRect main;
    MainWindowState state;
    QRect expectedMain;
    QRect expectedChart;
    bool restoreMain;
};

class TagChartPlacementTest : public ::testing::TestWithParam<PlacementCase>
{};

TEST_P(TagChartPlacementTest, PlacesBothWindows)
{
    const PlacementCase &c = GetParam();
    const TagChartPlacement p = placeTagChartWindow(c.screen, c.main, c.state);
    EXPECT_EQ(p.main, c.expectedMain);
    EXPECT_EQ(p.chart, c.expectedChart);
    EXPECT_EQ(p.restoreMain, c.restoreMain);
}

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
                             return std::string(info.param.name);
                         });

} // namespace
