// A frame as C source: what the comments say of a frame and its text, and, for frames whose
// text could break a comment (a trailing backslash, line breaks, "*/", a bidirectional
// control), that a C compiler reads back exactly the frame's bytes.

#include "text/frame_c_array.h"
#include "text/gbk.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace text;

namespace {

// Builds the frame by hand instead of through the program's encoder, so the expected bytes do not
// depend on it. The text is appended as given: the caller must already have it in the encoding
// that the encoding byte names.
QByteArray synthesis(char encoding, const QByteArray& text)
{
    // The length covers the command byte, the encoding byte and the text, but not FD or the two
    // length bytes. It goes out high byte first: the 6 bytes of "a\r\nb\tc" give 8, so 00 08.
    const int length = int(text.size()) + 2;
    return QByteArray("\xFD") + char(length >> 8) + char(length & 0xFF) + '\x01' + encoding + text;
}

TEST(FrameCArray, SaysWhatTheFrameIsAndCarries)
{
    struct Case {
        const char* name;
        QByteArray frame;
        QString expected;
    };
    // The whole output is compared, final newline included. A frame without text gets no text
    // line; the single byte F4 must yield both the count 15 and the encoding; and FD 00 09
    // announces nine bytes that never come, so it is listed as raw bytes only.
    const Case cases[] = {
        {"你好 in GBK", QByteArray::fromHex("FD00060101C4E3BAC3"),
         QStringLiteral(
             "// 合成（0x01），GBK，9 字节\n"
             "// \"你好\"\n"
             "static const uint8_t frame[] = {0xFD, 0x00, 0x06, 0x01, 0x01, 0xC4, 0xE3, 0xBA, 0xC3};\n")},
        {"stop", QByteArray::fromHex("FD000102"),
         QStringLiteral(
             "// 停止（0x02），4 字节\nstatic const uint8_t frame[] = {0xFD, 0x00, 0x01, 0x02};\n")},
        {"cache play, 15 times, UTF-16BE", QByteArray::fromHex("FD000232F4"),
         QStringLiteral("// 缓存播放（0x32），15 次，UTF-16BE，5 字节\n"
                        "static const uint8_t frame[] = {0xFD, 0x00, 0x02, 0x32, 0xF4};\n")},
        {"a line break and a tab shown as stand-ins, the comment line ends after LF",
         synthesis('\x01', "a\r\nb\tc"),
         QStringLiteral(
             "// 合成（0x01），GBK，11 字节\n"
             "// \"a\u240D\u240A\"\n"
             "// \"b\u2409c\"\n"
             "static const uint8_t frame[] = {0xFD, 0x00, 0x08, 0x01, 0x01, 0x61, 0x0D, 0x0A, 0x62, "
             "0x09, 0x63};\n")},
        {"UTF-16LE", synthesis('\x03', QByteArray("\x60\x4F\x7D\x59", 4)),
         QStringLiteral(
             "// 合成（0x01），UTF-16LE，9 字节\n"
             "// \"你好\"\n"
             "static const uint8_t frame[] = {0xFD, 0x00, 0x06, 0x01, 0x03, 0x60, 0x4F, 0x7D, 0x59};\n")},
        {"no whole frame", QByteArray::fromHex("FD0009"),
         QStringLiteral("// 不是完整的帧，3 字节\nstatic const uint8_t frame[] = {0xFD, 0x00, 0x09};\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameCArray(c.frame), c.expected) << c.name;
}

// Fifty characters are 100 bytes in GBK, so the length field is 102 (0x66) and the frame 105
// bytes: six rows of 16 and one of 9.
TEST(FrameCArray, ALongFrameHasSixteenBytesALineAndItsTextFortyCharactersALine)
{
    const QByteArray text = toGbk(QString(50, u'好'));
    const QStringList lines = frameCArray(synthesis('\x01', text), u"greeting").split(u'\n');
    // An assertion, because the fixed indexes below need all 13 lines. The last one is the empty
    // piece that split leaves after the final newline.
    ASSERT_EQ(lines.size(), 1 + 2 + 1 + 7 + 1 + 1); // what, text, head, 105 bytes, end, ""
    EXPECT_EQ(lines[1], QStringLiteral("// \"%1\"").arg(QString(40, u'好')));
    EXPECT_EQ(lines[2], QStringLiteral("// \"%1\"").arg(QString(10, u'好')));
    EXPECT_EQ(lines[3], QStringLiteral("static const uint8_t greeting[] = {"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("    0xFD, 0x00, 0x66, 0x01, 0x01, 0xBA, 0xC3,")));
    // Sixteen commas for sixteen bytes: a row that others follow ends in a comma, while the last
    // row does not.
    EXPECT_EQ(lines[4].count(u','), 16);
    // This row starts at byte 96 of the frame. The text starts at byte 5, so that is text byte 91,
    // the second half of a character, hence C3 first.
    EXPECT_EQ(lines[10], QStringLiteral("    0xC3, 0xBA, 0xC3, 0xBA, 0xC3, 0xBA, 0xC3, 0xBA, 0xC3"));
    EXPECT_EQ(lines[11], QStringLiteral("};"));
}

TEST(FrameCArray, TheStandInsCoverEveryCharacterThatIsNoText)
{
    // The length is given because the text starts with a zero, at which a view of a plain literal
    // would end.
    EXPECT_EQ(withStandIns(QStringView(u"\x00\x1F\x7F", 3)), QStringLiteral("\u2400\u241F\u2421"));
    EXPECT_EQ(withStandIns(u"a\u2028b\u2029c\u202Ed\u00A0\u0085"),
              QStringLiteral("a<U+2028>b<U+2029>c<U+202E>d\u00A0<U+0085>"));
    // A surrogate pair must stay one character and not be judged unit by unit.
    EXPECT_EQ(withStandIns(u"\U0001F600"), QStringLiteral("\U0001F600"));
}

// The arrays compiled and run: each prints its bytes, which must be the frame's.
TEST(FrameCArray, ACompilerReadsBackTheFramesBytes)
{
    const QString compiler = QStandardPaths::findExecutable(QStringLiteral("cc"));
    if (compiler.isEmpty())
        GTEST_SKIP() << "no C compiler (cc) on this machine";
    // The fourth and fifth texts contain zero bytes, so their lengths are given; without them the
    // array would stop at the first zero.
    const QList<QByteArray> frames = {
        synthesis('\x01', "ends in a backslash\\"),
        synthesis('\x01', "line one\\\r\nline two */ int broken = 1;"),
        synthesis('\x01', toGbk(QStringLiteral("你好\u202E，世界"))),
        synthesis('\x01', QByteArray("\x00\x01\xFF\xFD", 4)),
        synthesis('\x03', QByteArray("\x0A\x00\x5C\x00\x28\x20", 6)), // LF, a backslash, U+2028
        QByteArray::fromHex("FD000121"),
    };
    QString source = QStringLiteral("#include <stdint.h>\n#include <stdio.h>\n");
    QString body;
    // Each array needs its own name because all share one source file. The program takes the
    // length from sizeof, so a byte too many or too few shows as well as a wrong one. One arg()
    // call fills both uses of %1 and leaves %02X for printf.
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QString name = QStringLiteral("frame_%1").arg(i);
        source += frameCArray(frames[i], name);
        body += QStringLiteral("    for (size_t i = 0; i < sizeof %1; ++i) printf(\"%02X\", %1[i]);\n"
                               "    printf(\"\\n\");\n")
                    .arg(name);
    }
    source += QStringLiteral("int main(void)\n{\n") + body + QStringLiteral("    return 0;\n}\n");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("frames.c")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(source.toUtf8());
    // Closing flushes what is still buffered; the compiler, another process, could otherwise read
    // a cut-off file.
    file.close();
    QProcess cc;
    // With -Wall and -Werror, a mere warning, such as one about a comment that runs on to the next
    // line, fails the test too.
    cc.start(compiler, {QStringLiteral("-std=c99"), QStringLiteral("-Wall"), QStringLiteral("-Werror"),
                        QStringLiteral("-o"), dir.filePath(QStringLiteral("frames")), file.fileName()});
    ASSERT_TRUE(cc.waitForFinished(60000));
    ASSERT_EQ(cc.exitCode(), 0) << cc.readAllStandardError().toStdString() << source.toStdString();
    QProcess run;
    run.start(dir.filePath(QStringLiteral("frames")));
    ASSERT_TRUE(run.waitForFinished(10000));
    // Without trimmed(), the newline after the last frame would give one more, empty entry and the
    // sizes would differ.
    const QList<QByteArray> printed = run.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(printed.size(), frames.size());
    for (qsizetype i = 0; i < frames.size(); ++i)
        EXPECT_EQ(printed[i], frames[i].toHex().toUpper()) << i;
}

} // namespace
