#include "ui/ScreenFit.h"
#include "program/Startup.h"
#include "settings/AppContext.h"
#include "support/TestEnv.h"
#include "ui/DataLogViewer.h"

#include <QScreen>
#include <gtest/gtest.h>

namespace plova {
namespace {

TEST(FitInside, ShrinksToTheAreaThenMovesInsideIt)
{
    const QRect area(0, 30, 853, 652); // 1280x1024 at 1.5x, less a top panel
    const struct
    {
        QRect wanted, fitted;
    } cases[] = {
        {QRect(100, 100, 400, 300), QRect(100, 100, 400, 300)}, // already inside
        {QRect(-93, 31, 992, 651), QRect(0, 31, 853, 651)},     // the viewer at 1.5x
        {QRect(700, 500, 400, 300), QRect(453, 382, 400, 300)}, // off the bottom right
        {QRect(-50, -50, 2000, 2000), area},                    // larger than the area
        {QRect(10, 0, 400, 300), QRect(10, 30, 400, 300)},      // under the top panel
    };
    for (const auto &c : cases) {
        const QRect fitted = fitInside(c.wanted, area);
        EXPECT_EQ(fitted, c.fitted) << c.wanted.x() << "," << c.wanted.y();
        EXPECT_TRUE(area.contains(fitted));
    }
}

// The data log viewer wants more room than a small (or highly scaled)
// screen has; it opens inside the screen anyway, its Exit button with it.
TEST(FitInside, TheDataLogViewerOpensInsideASmallScreen)
{
    AppContext context;
    context.paths = AppPaths::under(test::freshFolder(QStringLiteral("docs")));
    prepareDataFolder(context.paths);
    DataLogViewer viewer(context);
    const QRect available = viewer.screen()->availableGeometry();
    ASSERT_LT(available.width(), 980) << "the test needs a screen narrower than the viewer's own size";
    viewer.move(available.left() - 93, available.top());
    viewer.show();

    EXPECT_TRUE(available.contains(viewer.frameGeometry()));
    const QWidget *exit = viewer.findChild<QWidget *>(QStringLiteral("btnExit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_TRUE(viewer.rect().contains(QRect(exit->mapTo(&viewer, QPoint()), exit->size())));
}

} // namespace
} // namespace plova
