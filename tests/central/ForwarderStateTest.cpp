/*
 * Checks, case by case, when isNewsAfter treats a forwarder state as worth telling again, given
 * the state last told. The cases expect a change of kind or of error reason to be news. A change
 * in the count of a waiting state is not news. An error's count is news only when it moves by more
 * than a tenth of the count last told.
 */
#include "central/ForwarderState.h"

#include <gtest/gtest.h>

namespace plova {
namespace {

using Kind = ForwarderState::Kind;

TEST(ForwarderStateTest, AnErrorIsToldAgainOnlyWhenItsBacklogMovesByMoreThanATenth)
{
    const QString refused = QStringLiteral("The host 127.0.0.1 refused the connection");
    // Each row pairs the state last told with the next one and says whether the next must be told.
    // From 1000, 1100 moves by exactly a tenth and is not news; 1101 and 899 are.
    const struct
    {
        const char *what;
        ForwarderState told;
        ForwarderState next;
        bool news;
    } cases[] = {
        {"first error", {Kind::UpToDate, 0, {}}, {Kind::Error, 5, refused}, true},
        {"a few more waiting", {Kind::Error, 1000, refused}, {Kind::Error, 1100, refused}, false},
        {"more than a tenth more", {Kind::Error, 1000, refused}, {Kind::Error, 1101, refused}, true},
        {"the outage's backlog", {Kind::Error, 5, refused}, {Kind::Error, 1065, refused}, true},
        {"more than a tenth fewer", {Kind::Error, 1000, refused}, {Kind::Error, 899, refused}, true},
        {"a count from none", {Kind::Error, 0, refused}, {Kind::Error, 1, refused}, true},
        {"another reason", {Kind::Error, 5, refused}, {Kind::Error, 5, QStringLiteral("Authentication failed")}, true},
        {"waiting counts are not news", {Kind::Waiting, 120, {}}, {Kind::Waiting, 12, {}}, false},
        {"caught up", {Kind::Waiting, 120, {}}, {Kind::UpToDate, 0, {}}, true},
        {"the same", {Kind::UpToDate, 0, {}}, {Kind::UpToDate, 0, {}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isNewsAfter(c.told, c.next), c.news);
    }
}

} // namespace
} // namespace plova
