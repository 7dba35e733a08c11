/*
 * Checks visibleText. C0 control characters become their Unicode Control Pictures symbol (U+2400
 * plus the code), and DEL becomes U+2421. C1 controls and the line and paragraph separators become
 * U+FFFD. Letters, other symbols and characters outside the Basic Multilingual Plane pass through
 * unchanged.
 */
#include "platform/VisibleText.h"

#include <gtest/gtest.h>

namespace plova {
namespace {

TEST(VisibleTextTest, MakesEveryControlCharacterVisibleAndLeavesTheRest)
{
    const struct
    {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("Freezer 2 Küche ❄"), QStringLiteral("Freezer 2 Küche ❄")},
        {QString(QChar(u'\0')) + QStringLiteral("A"), QStringLiteral("\u2400A")},
        {QStringLiteral("a\tb\nc\rd\x1f"), QStringLiteral("a\u2409b\u240Ac\u240Dd\u241F")},
        {QStringLiteral("del\x7f"), QStringLiteral("del\u2421")},
        {QStringLiteral("c1\u0085 ls\u2028 ps\u2029"), QStringLiteral("c1\uFFFD ls\uFFFD ps\uFFFD")},
        {QStringLiteral("emoji \U0001F9CA"), QStringLiteral("emoji \U0001F9CA")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(visibleText(c.text), c.shown);
    }
}

} // namespace
} // namespace plova
