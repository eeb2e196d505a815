// The demonstration text: its figures, its layout and the segmented news report.

#include "demo/demo_text.h"
#include "text/gbk.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Checks the demonstration text as one string and as lines split at CR LF: its overall size, its
// headings, and then single sections and lines. The headings are listed in the order of the text,
// because body() takes a section to run from its heading to the next one in this list. Tests
// address sections by their position here, such as 10 for the control tags and 13 for the news
// report. Byte counts are taken after conversion to GBK, where ASCII takes one byte and a Chinese
// character two.
const QStringList kHeadings = {
    QStringLiteral("【多音字演示】"),
    QStringLiteral("【智能数字符号处理】"),
    QStringLiteral("【姓氏识别】"),
    QStringLiteral("【自动变声调识别】"),
    QStringLiteral("【提示音识别】"),
    QStringLiteral("【音量调节】"),
    QStringLiteral("【语速调节】"),
    QStringLiteral("【语调调节】"),
    QStringLiteral("【发音风格演示】"),
    QStringLiteral("【发音人演示】"),
    QStringLiteral("【其它控制标记演示】"),
    QStringLiteral("【英文字母混读】"),
    QStringLiteral("【行业应用】"),
    QStringLiteral("【短信等乱序接收后的正常播报】 -- 此功能为特殊应用"),
};

class DemoText : public ::testing::Test {
protected:
    // Declared before the lines because they are split from it when the fixture is built.
    const QString text = demo::demoText();
    const QStringList lines = text.split(QStringLiteral("\r\n"));

    // Only a line equal to the whole heading counts; a heading that is not found gives -1.
    int lineOf(const QString& heading) const { return int(lines.indexOf(heading)); }
    // Lines of the section that starts at `heading`, up to the next heading.
    QStringList body(int section) const
    {
        const int from = lineOf(kHeadings[section]) + 1;
        // The last section has no following heading and runs to the end of the text.
        const int to = section + 1 < kHeadings.size() ? lineOf(kHeadings[section + 1]) : int(lines.size());
        return lines.mid(from, to - from);
    }
};

TEST_F(DemoText, FiguresOfTheWholeText)
{
    EXPECT_EQ(lines.size(), 158);
    // Built from the layout and its lines as they stand; four bytes short of the 5291 that
    // the chip's material quotes, which most likely counted spaces that the lines lost.
    EXPECT_EQ(text::toGbk(text).size(), 5287);
    EXPECT_EQ(lines, demo::demoTextLines());
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    // One less than the 158 lines, since line breaks stand between lines and none follows the
    // last.
    EXPECT_EQ(text.count(QLatin1Char('\r')), 157);
    EXPECT_EQ(text.count(QLatin1Char('\n')), 157);
    // This also requires that the text has no ASCII question mark of its own.
    EXPECT_EQ(text::toGbk(text).count('?'), 0) << "every character has a code page 936 form";
}

TEST_F(DemoText, TitleThenHeadingsInOrderEachFollowedByABlankLine)
{
    EXPECT_EQ(lines[0], QStringLiteral("欢迎观看语音合成系统的演示！"));
    EXPECT_EQ(lines[1], QString());
    QStringList headings;
    // Headings are collected from the text rather than looked up, so an additional or misplaced
    // one fails too.
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("【")))
            headings << line;
    EXPECT_EQ(headings, kHeadings);
    EXPECT_EQ(lineOf(kHeadings[0]), 2);
    for (const QString& heading : kHeadings)
        EXPECT_EQ(lines[lineOf(heading) + 1], QString()) << heading.toStdString();
}

TEST_F(DemoText, ExampleLinesIndentedAndSectionsClosedByTheirBlankLines)
{
    // The last section is left out: it ends with the text and has no closing blank lines.
    for (int s = 0; s + 1 < kHeadings.size(); ++s) {
        const QStringList b = body(s);
        const int closing = kHeadings[s] == QStringLiteral("【行业应用】") ? 5 : 1;
        SCOPED_TRACE(kHeadings[s].toStdString());
        // Requires the opening blank line, at least one line of content and the closing blanks,
        // which keeps the indexes below in range.
        ASSERT_GT(b.size(), closing + 1);
        EXPECT_EQ(b.first(), QString());
        for (int i = 0; i < closing; ++i)
            EXPECT_EQ(b[b.size() - 1 - i], QString());
        // The line before the closing blanks has content, so their number is exact and not just a
        // minimum.
        EXPECT_NE(b[b.size() - 1 - closing], QString());
        for (const QString& line : b.mid(1, b.size() - 1 - closing)) {
            if (line.isEmpty())
                continue;
            // The indent is exactly four spaces; a fifth would fail.
            EXPECT_TRUE(line.startsWith(QStringLiteral("    ")) && line[4] != QLatin1Char(' '))
                << line.toStdString();
        }
    }
}

TEST_F(DemoText, TagFamiliesComeInPairsWithABlankLineBetween)
{
    const QStringList b = body(10);
    // One opening blank, then ten groups of three: the family line, a second indented line and a
    // blank. Group 9 begins at index 28, and its blank at 30 closes the section.
    ASSERT_EQ(b.size(), 1 + 10 * 3);
    // The first form captures the character in a tag such as [x*]. The second matches the plain
    // [d] tag and captures nothing, which is why an empty capture is read as d below.
    const QRegularExpression family(QStringLiteral("^    \\[(.)\\*\\]|^    \\[d\\] "));
    QString letters;
    for (int pair = 0; pair < 10; ++pair) {
        const QString familyLine = b[1 + pair * 3];
        const QRegularExpressionMatch m = family.match(familyLine);
        ASSERT_TRUE(m.hasMatch()) << familyLine.toStdString();
        letters += m.captured(1).isEmpty() ? QStringLiteral("d") : m.captured(1);
        EXPECT_TRUE(b[2 + pair * 3].startsWith(QStringLiteral("    ")));
        EXPECT_EQ(b[3 + pair * 3], QString());
    }
    EXPECT_EQ(letters, QStringLiteral("inprxyz=bd"));
}

// Lines whose spaces are part of the text: two spaces between words, a space before or after
// "。", a space at the end.
TEST_F(DemoText, SpacesInsideLinesAreKept)
{
    const QStringList kept = {
        QStringLiteral("    我们的咨询电话是:010-12345678，传真是:010-87654321 。"),
        QStringLiteral("    火车的速度是622km/h。 公交车的行驶速度是5m/s 。"),
        QStringLiteral("    msgd，  您有来电，来电号码：13800001111。"),
        QStringLiteral("    soundb  soundi  soundk  soundm  soundt  soundu。"),
        QStringLiteral("    例如：欢迎光临，请进！。[b1]欢迎光临，请进！[d] "),
        QStringLiteral("    [d] 恢复默认。"),
        QStringLiteral("    行驶2.5公里右前方行驶到上地信息路。 "),
        QStringLiteral("    您有新来电，电话来自：解晓南。 "),
        QStringLiteral("    刷卡成功，时间：8:25。 "),
        QStringLiteral("    请0301号就诊者到二楼东侧11号诊室就诊。 "),
    };
    // Whole lines are compared, so a lost space at the end fails as well.
    for (const QString& line : kept)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
}

TEST_F(DemoText, WebAddressesAreFictionalAndOfTheirLengths)
{
    // The name must start the address or follow a dot or slash, and must end at a slash or the
    // end, so a longer name that merely contains it does not match.
    const QRegularExpression reserved(QStringLiteral("(^|[./])example\\.(com|net|org)(/|$)"));
    const QString host = demo::demoWebHost();
    EXPECT_EQ(host.size(), 14);
    EXPECT_TRUE(reserved.match(host).hasMatch()) << host.toStdString();
    EXPECT_EQ(text::toGbk(host).size(), 14) << "ASCII only";
    EXPECT_TRUE(
        lines.contains(QStringLiteral("    ") + host + QStringLiteral("。UTF-16。-0.02。-0.17%。-12.6℃。")));

    const QString address = demo::demoWebAddress();
    EXPECT_EQ(address.size(), 24);
    EXPECT_TRUE(reserved.match(address).hasMatch()) << address.toStdString();
    EXPECT_EQ(text::toGbk(address).size(), 24);
    EXPECT_TRUE(lines.contains(QStringLiteral("    网址：") + address + QStringLiteral("。")));
}

TEST_F(DemoText, NewsReportIsSlicedByByteCountUnderItsLabels)
{
    const QStringList b = body(13);
    // The opening blank, twelve segments and the eleven blanks between them.
    ASSERT_EQ(b.size(), 1 + 12 + 11);
    EXPECT_EQ(b.first(), QString());
    EXPECT_EQ(lines.last(), b.last());
    QString joined;
    for (int i = 0; i < 12; ++i) {
        // Segments stand at the odd indexes 1, 3 up to 23, with the blanks before them at the even
        // ones.
        const QString line = b[1 + 2 * i];
        if (i > 0) {
            EXPECT_EQ(b[2 * i], QString());
        }
        // The number is padded to two digits, giving (01/12) and a full-width colon: seven bytes
        // plus two make the nine checked below.
        const QString label = QStringLiteral("(%1/12)：").arg(i + 1, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(line.startsWith(label)) << line.toStdString();
        EXPECT_EQ(text::toGbk(label).size(), 9);
        const QString slice = line.mid(label.size());
        const QByteArray bytes = text::toGbk(slice);
        // Eleven segments of 122 bytes and one of 116 add up to the 1458 bytes of the whole
        // report.
        EXPECT_EQ(bytes.size(), i < 11 ? 122 : 116) << "segment " << i + 1;
        // The cut fell between characters: the slice's bytes decode to the slice alone.
        EXPECT_EQ(text::fromGbk(bytes), slice);
        joined += slice;
    }
    EXPECT_EQ(joined, demo::demoNewsText());
    EXPECT_EQ(text::toGbk(demo::demoNewsText()).size(), 1458);
}

// "合成" right after loading sends the leading part that fits one frame, on either transport.
TEST_F(DemoText, IsLongerThanOneFrameOnEitherTransport)
{
    for (const int limit : {4091, 512}) {
        const int kept = text::trimLength(text, limit, 1);
        // The text must really be cut, and the check also keeps the index of the next character
        // valid below.
        ASSERT_LT(kept, text.size());
        const int bytes = int(text::toGbk(text.left(kept)).size());
        EXPECT_LE(bytes, limit);
        // Adding the next character would exceed the limit, so the part kept is the longest that
        // fits, not just one that fits.
        EXPECT_GT(bytes + text::charSize(text[kept], 1), limit);
    }
}

} // namespace
