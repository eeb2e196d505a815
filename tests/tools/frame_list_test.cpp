// The list of frames that tqx-say --frames reads and the window's 常用帧 keep.

#include "tools/frame_list.h"

#include <gtest/gtest.h>
#include <tuple>

namespace {

// These tests feed scripts written as string literals to parseFrameList and check the frames,
// their settings and the line numbers that come back. Two of them also go through writeFrameList
// and parse its output again, so the writer and the reader are held to one format. A setting line
// waits for the next frame line, is used up by it and then falls back to its default. A script
// with a faulty setting yields an error and its line, and no frames.
TEST(FrameList, ReadsHexTextAndTheirSettings)
{
    // Lines end in CR LF or in LF alone. A "#" line whose word is no setting, such as the first,
    // is a comment.
    const tools::FrameListParse parsed = tools::parseFrameList(QStringLiteral("# a bench script\r\n"
                                                                              "FD 00 01 21\r\n"
                                                                              "\n"
                                                                              "# name 问候\n"
                                                                              "# repeat 10\n"
                                                                              "# wait 500\n"
                                                                              "----> 0xFD 0x00 0x01 0x02 \n"
                                                                              "# encoding big5\n"
                                                                              "你好\n"
                                                                              "# text\n"
                                                                              "ABCD\n"
                                                                              "# repeat 0\n"
                                                                              "FD000121\n"));
    ASSERT_TRUE(parsed.ok());
    ASSERT_EQ(parsed.frames.size(), 5);
    EXPECT_EQ(parsed.frames[0].bytes, QByteArray::fromHex("FD000121"));
    EXPECT_EQ(parsed.frames[0].repeat, 1);
    EXPECT_EQ(parsed.frames[0].line, 2);
    EXPECT_EQ(parsed.frames[1].name, QStringLiteral("问候"));
    EXPECT_EQ(parsed.frames[1].bytes, QByteArray::fromHex("FD000102"));
    EXPECT_EQ(parsed.frames[1].repeat, 10);
    EXPECT_EQ(parsed.frames[1].waitMs, 500);
    EXPECT_TRUE(parsed.frames[2].isText);
    EXPECT_EQ(parsed.frames[2].text, QStringLiteral("你好"));
    EXPECT_EQ(parsed.frames[2].encoding, 2);
    EXPECT_EQ(parsed.frames[2].repeat, 1); // settings hold for one frame line
    // "ABCD" would also read as the two hex bytes AB CD; the "# text" line before it decides for
    // text.
    EXPECT_TRUE(parsed.frames[3].isText);
    EXPECT_EQ(parsed.frames[3].text, QStringLiteral("ABCD"));
    // The big5 choice went with the frame before, so this one is back at the default encoding, 1.
    EXPECT_EQ(parsed.frames[3].encoding, 1);
    // Zero is a valid repeat count and is kept as 0, not turned into the default 1.
    EXPECT_EQ(parsed.frames[4].repeat, 0);
}

TEST(FrameList, WrittenBackItReadsTheSame)
{
    // "AB" is a valid hex pair as well, so the writer has to mark it as text. The last frame has
    // no settings and must not inherit utf16be from the one before.
    const tools::FrameListParse first =
        tools::parseFrameList(QStringLiteral("# name 查询\n# repeat 3\n# wait 20\n"
                                             "FD 00 01 21\n"
                                             "# encoding utf16be\n# text\nAB\n"
                                             "FD000102\n"));
    ASSERT_TRUE(first.ok());
    const tools::FrameListParse again = tools::parseFrameList(tools::writeFrameList(first.frames));
    ASSERT_TRUE(again.ok());
    ASSERT_EQ(again.frames.size(), first.frames.size());
    for (qsizetype i = 0; i < first.frames.size(); ++i) {
        tools::ListedFrame a = first.frames[i];
        tools::ListedFrame b = again.frames[i];
        // The line number tells where a frame stood in its own script, and the written script may
        // be laid out differently, so it is left out of the comparison.
        a.line = b.line = 0;
        EXPECT_EQ(a, b) << i;
    }
}

// A saved text that begins with "#" (or with "\" and then "#") comes back as it was, not as a
// setting or a comment; any other text line that begins with "\" reads as it always did.
TEST(FrameList, ATextBeginningWithAHashComesBackAsItWas)
{
    QList<tools::ListedFrame> frames;
    // "# repeat 3" is the sharpest of these: written out bare, it would vanish as a frame and set
    // the repeat count of the next one.
    for (const QString& text :
         {QStringLiteral("#1 号机"), QStringLiteral("# repeat 3"), QStringLiteral("#"),
          QStringLiteral("\\#x"), QStringLiteral("\\\\#"), QStringLiteral("\\x#"), QStringLiteral("\\")}) {
        tools::ListedFrame f;
        f.isText = true;
        f.text = text;
        frames << f;
    }
    const QString written = tools::writeFrameList(frames);
    const tools::FrameListParse read = tools::parseFrameList(written);
    ASSERT_TRUE(read.ok()) << written.toStdString();
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(read.frames.size(), frames.size()) << written.toStdString();
    for (qsizetype i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(read.frames[i].isText) << i;
        EXPECT_EQ(read.frames[i].text, frames[i].text) << written.toStdString();
        // A count of 3 here would mean that the text "# repeat 3" had been taken as a setting.
        EXPECT_EQ(read.frames[i].repeat, 1) << i;
    }
    const tools::FrameListParse old = tools::parseFrameList(QStringLiteral("\\abc\n# text\n\\\\x\n"));
    ASSERT_EQ(old.frames.size(), 2);
    EXPECT_EQ(old.frames[0].text, QStringLiteral("\\abc"));
    EXPECT_EQ(old.frames[1].text, QStringLiteral("\\\\x"));
}

TEST(FrameList, ASettingThatCannotBeReadNamesItsLine)
{
    using Error = tools::FrameListParse::Error;
    const std::tuple<const char*, Error, int> cases[] = {
        {"FD 00 01 21\n# repeat ten\nFD 00 01 21\n", Error::Repeat, 2},
        {"# repeat -1\nFD 00 01 21\n", Error::Repeat, 1},
        {"# wait 99999999999\nFD 00 01 21\n", Error::Wait, 1},
        {"# encoding latin1\n你好\n", Error::Encoding, 1},
        {"FD 00 01 21\n# name last\n# repeat 2\n", Error::Unclaimed, 2},
    };
    for (const auto& [text, error, line] : cases) {
        const tools::FrameListParse parsed = tools::parseFrameList(QString::fromUtf8(text));
        EXPECT_EQ(parsed.error, error) << text;
        EXPECT_EQ(parsed.errorLine, line) << text;
        // One bad line empties the whole result: the first script has a good frame before its
        // fault, and that frame is not returned either.
        EXPECT_TRUE(parsed.frames.isEmpty()) << text;
    }
}

} // namespace
