#include "text/gbk.h"

#include "text_test_support.h"

#include <gtest/gtest.h>

using namespace text;
using text_test::fromHex;
using text_test::hex;
using text_test::repeat;

namespace {

struct RoundTrip {
    const char16_t* text;
    const char* gbk;
};

TEST(Gbk, ConvertsBothWays)
{
    const RoundTrip cases[] = {
        {u"你好", "C4 E3 BA C3"}, {u"A\r\nz", "41 0D 0A 7A"}, {u"\u007F", "7F"}, {u"€", "80"},
        {u"\uF8F5", "FF"}, // the private-use character of byte 0xFF
        {u"丂", "81 40"},  // the first double-byte code
        {u"龥", "FD 9B"},  // beyond GB2312
        {u"？", "A3 BF"},
    };
    for (const RoundTrip& c : cases) {
        const QString s = QString::fromUtf16(c.text);
        EXPECT_EQ(hex(toGbk(s)), c.gbk) << s.toStdString();
        EXPECT_EQ(fromGbk(fromHex(c.gbk)), s) << c.gbk;
    }
}

TEST(Gbk, UnitsCodePage936LacksAreOneQuestionMarkEach)
{
    const char16_t* cases[] = {
        u"😀",      // a surrogate pair: two units, two characters
        u"\xD800", // a lone surrogate
        u"한",     // Hangul syllables are not in code page 936
        u"\u200B", // ICU would drop a zero-width space without a word
        u"\u00AD", // and a soft hyphen
        u"\uFEFF", // and a byte-order mark
    };
    for (const char16_t* c : cases) {
        const QString s = QString::fromUtf16(c);
        EXPECT_EQ(toGbk(s), QByteArray(s.size(), '?')) << s.toStdString();
        for (const QChar unit : s)
            EXPECT_EQ(gbkCode(unit), -1);
    }
}

TEST(Gbk, InvalidBytesDecodeAsReplacementCharacter)
{
    const RoundTrip cases[] = {
        {u"\uFFFD0", "81 30"},      // a lead byte with a byte that cannot trail; the 0 survives
        {u"A\uFFFD", "41 A1"},      // cut off after a lead byte
        {u"\uFFFD\u007F", "81 7F"}, // 0x7F is never a trail byte
    };
    for (const RoundTrip& c : cases)
        EXPECT_EQ(fromGbk(fromHex(c.gbk)), QString::fromUtf16(c.text)) << c.gbk;
}

TEST(Gbk, LargeInputKeepsCharactersSplitAcrossChunks)
{
    // An odd start puts double-byte codes across every chunk boundary of the decoder.
    const QString text = QStringLiteral("A") + repeat(u"中文", 800'000) + QStringLiteral("z");
    const QByteArray bytes = toGbk(text);
    ASSERT_EQ(bytes.size(), 1 + 4 * 800'000 + 1);
    EXPECT_TRUE(fromGbk(bytes) == text);
}

struct TrimCase {
    QString selection;
    int maxTextBytes;
    int mode;
    int kept;
};

TEST(Gbk, TrimKeepsTheLongestBeginningThatFits)
{
    const TrimCase cases[] = {
        {repeat(u"a", 4092), 4091, 1, 4091},
        {repeat(u"a", 4091), 4091, 1, 4091},
        {repeat(u"中", 2046), 4091, 1, 2045},
        {repeat(u"a", 2046), 4091, 3, 2045},
        {repeat(u"中", 2046), 4091, 4, 2045},
        {repeat(u"中", 257), 512, 0, 256},
        {repeat(u"中", 256), 512, 2, 256},
        {QStringLiteral("ab中文"), 5, 1, 3},
        {QStringLiteral("中中a"), 5, 1, 3},  // exactly full
        {QStringLiteral("\r\n中"), 3, 1, 2}, // a line break is two one-byte characters
        {QStringLiteral("\r\n中"), 3, 3, 1},
        {QStringLiteral("😀"), 2, 1, 2}, // unrepresentable units count one byte each
        {QStringLiteral("€€"), 3, 1, 2},
        {QStringLiteral("€€"), 3, 2, 1}, // the euro sign goes out in Big5 as two bytes
        {QStringLiteral("中"), 1, 1, 0},
        {QString(), 4091, 1, 0},
    };
    for (const TrimCase& c : cases) {
        EXPECT_EQ(trimLength(c.selection, c.maxTextBytes, c.mode), c.kept)
            << c.selection.left(12).toStdString() << " L=" << c.maxTextBytes << " mode " << c.mode;
    }
}

} // namespace
