// Cutting a long text into frames: each piece fits, no cut falls inside a character, a tag or
// a prompt-tone name, and the pieces joined are the text.

#include "text/frame_cut.h"
#include "text/gbk.h"

#include <QString>
#include <gtest/gtest.h>

using namespace text;

namespace {

constexpr int kSerialLimit = 4091;
constexpr int kGbk = 1;
constexpr int kUtf16Le = 3;

TEST(FrameCut, TheSizeRuleMovedBackOutOfACharacter)
{
    // Each surrogate counts as one byte in GBK, so the size rule alone could cut between them.
    const QString smiley = QString::fromUtf16(u"\U0001F600"); // a surrogate pair, "??" in GBK
    struct Case {
        const char* name;
        QString text;
        int mode;
        int expected;
    };
    // After 4090 letters one byte is left, which the first surrogate or the CR would fill, so the
    // cut moves back to 4090. After 4089 letters CR LF ends exactly at 4091 and stays.
    const Case cases[] = {
        {"fits whole", QStringLiteral("你好"), kGbk, 2},
        {"empty", QString(), kGbk, 0},
        {"ASCII one byte over", QString(4092, u'a'), kGbk, 4091},
        {"Chinese one byte over", QString(2046, u'你'), kGbk, 2045},
        {"UTF-16: two bytes each", QString(2046, u'a'), kUtf16Le, 2045},
        {"cut between surrogates", QString(4090, u'a') + smiley, kGbk, 4090},
        {"cut between CR and LF", QString(4090, u'a') + QStringLiteral("\r\nb"), kGbk, 4090},
        {"cut after CR LF", QString(4089, u'a') + QStringLiteral("\r\nb"), kGbk, 4091},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextFrameLength(c.text, kSerialLimit, c.mode), c.expected) << c.name;
}

TEST(FrameCut, ATagOrPromptToneNameAtTheEdgeGoesWholeIntoTheNextFrame)
{
    struct Case {
        const char* name;
        QString text;
        int expected;
    };
    // This filler leaves 5 bytes before the edge. In "aa[v5]b" the edge falls after "[v5", so the
    // cut moves back to the bracket at 4088, while in "a[v5]b" the tag ends exactly at 4091 and is
    // kept.
    const QString a4086(4086, u'a');
    const Case cases[] = {
        {"inside [v5]", a4086 + QStringLiteral("aa[v5]b"), 4088},
        {"inside [p500]", a4086 + QStringLiteral("a[p500]"), 4087},
        {"inside sound101", a4086 + QStringLiteral("sound101"), 4086},
        {"inside msga", a4086 + QStringLiteral("aaamsga"), 4089},
        {"a tag that ends at the edge", a4086 + QStringLiteral("a[v5]b"), 4091},
        {"a name that is not listed is text", a4086 + QStringLiteral("sound999"), 4091},
        {"brackets that are no tag are text", a4086 + QStringLiteral("aa[v 5]"), 4091},
        {"a tag inside the frame changes nothing", QStringLiteral("[v5]") + QString(4090, u'a'), 4091},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextFrameLength(c.text, kSerialLimit, kGbk), c.expected) << c.name;
}

TEST(FrameCut, PiecesFitAndJoinToTheText)
{
    QString text;
    // Mixing one-byte and two-byte characters with line breaks makes the text several frames long
    // in both modes.
    for (int i = 0; text.size() < 10000; ++i)
        text += i % 7 == 0 ? QStringLiteral("Hello, ") : QStringLiteral("语音合成\r\n");
    for (const int mode : {kGbk, kUtf16Le}) {
        QString joined;
        QStringView rest(text);
        // The loop ends only because each cut is at least one character long; a length of 0 for a
        // non-empty rest would keep it running forever.
        while (!rest.isEmpty()) {
            const int n = nextFrameLength(rest, kSerialLimit, mode);
            const QStringView piece = rest.first(n);
            int bytes = 0;
            for (const QChar c : piece)
                bytes += charSize(c, mode);
            EXPECT_LE(bytes, kSerialLimit);
            EXPECT_FALSE(piece.endsWith(u'\r') && rest.sliced(n).startsWith(u'\n'));
            joined += piece;
            rest = rest.sliced(n);
        }
        // Equality shows that no character was lost, repeated or reordered at a cut.
        EXPECT_EQ(joined, text) << mode;
    }
}

} // namespace
