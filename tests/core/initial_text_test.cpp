// How much of an initial text the send-text box takes: all of it within the bounds, else the
// longest start within them, never changed and never cut inside a character.

#include "core/initial_text.h"

#include <gtest/gtest.h>

namespace {

using core::LoadablePart;
using Limit = LoadablePart::Limit;

struct Case {
    const char* name;
    QString text;
    qsizetype length; // of the start taken
    Limit limit;
    // Counted from 1: the line that was cut, or the last line taken when there are too many; 0
    // when all of it fits.
    qsizetype line;
};

// Line breaks count in the length taken but not in a line's 4 characters: three full lines and two
// breaks make 16. A third break would open a fourth line, so it is left out even with nothing
// behind it. A surrogate pair fills two of the 4 places and is dropped whole when only one is
// free.
TEST(InitialText, TakesTheLongestStartWithinTheBounds)
{
    // Bounds of 4 characters a line and 3 lines.
    const QString pair = QString(QChar(0xD83D)) + QChar(0xDE00); // one character, two halves
    const Case cases[] = {
        {"empty", QString(), 0, Limit::None, 0},
        {"lines of the longest length", QStringLiteral("abcd\r\nefgh\r\nijkl"), 16, Limit::None, 0},
        {"a line one longer", QStringLiteral("ab\r\nefghi\r\nx"), 8, Limit::LineLength, 2},
        {"one long line", QStringLiteral("abcdefghijklmnop"), 4, Limit::LineLength, 1},
        {"NUL characters count as characters", QString(9, QChar(0)), 4, Limit::LineLength, 1},
        {"not inside a surrogate pair", QStringLiteral("abc") + pair, 3, Limit::LineLength, 1},
        {"a pair that fits whole", QStringLiteral("ab") + pair + QStringLiteral("x"), 4, Limit::LineLength,
         1},
        {"three lines and a break", QStringLiteral("a\r\nb\r\nc\r\n"), 7, Limit::LineCount, 3},
        {"four lines", QStringLiteral("a\r\nb\r\nc\r\nd"), 7, Limit::LineCount, 3},
        {"empty lines", QStringLiteral("\r\n\r\n\r\n\r\n"), 4, Limit::LineCount, 3},
        {"a line of the longest length ends the text", QStringLiteral("a\r\nb\r\ncdef"), 10, Limit::None, 0},
    };
    for (const Case& c : cases) {
        const LoadablePart part = core::loadablePart(c.text, 4, 3);
        EXPECT_EQ(part.length, c.length) << c.name;
        EXPECT_EQ(part.limit, c.limit) << c.name;
        EXPECT_EQ(part.line, c.line) << c.name;
    }
}

// The notice needs the full length to work out what is missing: 25003 less the 10003 taken leaves
// 15000. In the second text 4 of 7 are taken, and the 3 left out are a break and the c.
TEST(InitialText, SaysWhatWasLeftOut)
{
    const QString line(25'000, QLatin1Char('a'));
    const LoadablePart part = core::loadablePart(QStringLiteral("x\r\n") + line);
    ASSERT_EQ(part.length, 3 + core::kMaxLoadedLineLength);
    EXPECT_EQ(
        core::leftOutNotice(part, 3 + line.size()),
        QStringLiteral(
            "初始文本第2行超过10000个字符，发送文本框只载入到该行第10000个字符为止，其后15000个字符未载入"));

    const LoadablePart lines = core::loadablePart(QStringLiteral("a\r\nb\r\nc"), 10, 2);
    EXPECT_EQ(core::leftOutNotice(lines, 7),
              QStringLiteral("初始文本超过2行，发送文本框只载入了前2行，其后3个字符未载入"));
    EXPECT_EQ(core::leftOutNotice(core::loadablePart(QStringLiteral("abc")), 3), QString());
}

// CR LF is one break but LF CR is two, so an empty line ends up between d and e.
TEST(InitialText, EveryLineBreakBecomesCrLf)
{
    EXPECT_EQ(core::normalizeLineBreaks(QStringLiteral("a\nb\rc\r\nd\n\re")),
              QStringLiteral("a\r\nb\r\nc\r\nd\r\n\r\ne"));
}

} // namespace
