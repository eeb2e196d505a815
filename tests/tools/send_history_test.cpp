// Up and Down in the send box: what 合成 sent comes back in an empty box, older and newer, and a
// box that holds the user's own text keeps its keys.

#include "tools/send_history.h"

#include <gtest/gtest.h>

namespace {

using tools::SendHistory;

TEST(SendHistory, UpAndDownGoThroughWhatWasSent)
{
    SendHistory h;
    EXPECT_FALSE(h.older(QString())) << "nothing sent yet";
    h.add(QStringLiteral("一"));
    h.add(QStringLiteral("二\r\n三"));
    h.add(QStringLiteral("二\r\n三")); // twice in a row: kept once
    h.add(QStringLiteral("四"));
    // What the box shows after each key: a key that is the box's own leaves it as it is.
    struct Step {
        bool up;
        const char* shown;
        std::optional<const char*> after;
    };
    const Step steps[] = {
        {true, "", "四"},          {true, "四", "二\r\n三"},
        {true, "二\r\n三", "一"},  {true, "一", std::nullopt}, // the oldest: Up moves the caret
        {false, "一", "二\r\n三"}, {false, "二\r\n三", "四"},
        {false, "四", ""},                                       // past the newest: empty again
        {false, "", std::nullopt}, {true, "mine", std::nullopt}, // the user's own text
    };
    for (const Step& s : steps) {
        const QString shown = QString::fromUtf8(s.shown);
        const std::optional<QString> got = s.up ? h.older(shown) : h.newer(shown);
        ASSERT_EQ(got.has_value(), s.after.has_value()) << s.shown;
        if (got) {
            EXPECT_EQ(*got, QString::fromUtf8(*s.after)) << s.shown;
        }
    }
    // A recalled text that was edited is the user's: Down does nothing, Up nothing.
    EXPECT_EQ(h.older(QString()), QStringLiteral("四"));
    EXPECT_FALSE(h.newer(QStringLiteral("四!")));
    EXPECT_FALSE(h.older(QStringLiteral("四!")));
}

TEST(SendHistory, KeepsTheNewestEntries)
{
    SendHistory h;
    for (int i = 0; i < SendHistory::kMaxEntries + 5; ++i)
        h.add(QString::number(i));
    ASSERT_EQ(h.entries().size(), SendHistory::kMaxEntries);
    EXPECT_EQ(h.entries().first(), QStringLiteral("5"));
    EXPECT_EQ(h.entries().last(), QString::number(SendHistory::kMaxEntries + 4));
}

} // namespace
