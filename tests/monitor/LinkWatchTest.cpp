/*
 * Tests LinkWatch, which is fed each exchange's success and time against a list of wait lengths.
 * It reports, per wait, the moment the link counts as lost, and one answer restores every wait
 * that lost it. The first answer after a start is reported as answered rather than restored.
 */
#include "monitor/LinkWatch.h"

#include <gtest/gtest.h>

namespace plova {
namespace {

using Change = LinkWatch::Change;

TEST(LinkWatchTest, EachWaitLosesTheLinkOnItsOwnAndTheNextAnswerRestoresBoth)
{
    const struct
    {
        qint64 at;
        bool succeeded;
        Change oneSecond, fiveSeconds;
    } steps[] = {
        {0, false, Change::None, Change::None},       {999, false, Change::None, Change::None},
        {1000, false, Change::Lost, Change::None},    {4000, false, Change::None, Change::None},
        {5000, false, Change::None, Change::Lost},    {6000, true, Change::Restored, Change::Restored},
        {6100, true, Change::None, Change::None},     {7200, false, Change::Lost, Change::None},
        {7300, true, Change::Restored, Change::None}, {12299, false, Change::Lost, Change::None},
        {12300, false, Change::None, Change::Lost},
    };
    LinkWatch watch;
    watch.start(0);
    for (const auto &s : steps) {
        // Returns one change per wait, in the order of the list. For example, at 5000 with no
        // answer since the start at 0, the 1000 wait has already lost its link at 1000, so only
        // the 5000 wait reports Lost. At 7200 the 1000 wait loses again, 1200 ms after the answer
        // at 6000.
        const std::vector<Change> changes = watch.exchanged(s.succeeded, s.at, {1000, 5000});
        EXPECT_EQ(changes, (std::vector<Change>{s.oneSecond, s.fiveSeconds})) << "at " << s.at;
    }
}

TEST(LinkWatchTest, TheFirstAnswerAfterAStartIsToldOnceAndNotAsARestore)
{
    LinkWatch watch;
    watch.start(0);
    EXPECT_EQ(watch.exchanged(true, 100, {1000}), std::vector<Change>{Change::Answered});
    EXPECT_EQ(watch.exchanged(true, 200, {1000}), std::vector<Change>{Change::None});
    EXPECT_EQ(watch.exchanged(false, 1200, {1000}), std::vector<Change>{Change::Lost});
    // A new run forgets the loss and counts its silence from its own start.
    watch.start(5000);
    EXPECT_EQ(watch.exchanged(false, 5999, {1000}), std::vector<Change>{Change::None});
    EXPECT_EQ(watch.exchanged(true, 6000, {1000}), std::vector<Change>{Change::Answered});
}

} // namespace
} // namespace plova
