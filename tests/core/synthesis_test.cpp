// Text frames through the controller: synthesis, the chip cache, typed hex and markup.

#include "core/console_controller.h"
#include "support/console_fixture.h"
#include "support/hex_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testing_support::ConsoleFixture;

namespace {

// "合成" on the whole of `text` with encoding `mode` chosen in the list.
void synthesize(ConsoleFixture& f, const QString& text, int mode)
{
    // Choosing an encoding takes two steps in these tests: the index is set on the list, then the
    // click handler is called by hand. Both must come before Command6_Click, which builds the
    // frame from that choice.
    f.load();
    f.w.Text3.setText(text);
    f.w.Combo5.setCurrentIndex(mode);
    f.controller().Combo5_Click();
    f.controller().Command6_Click();
}

// `mode` is an index into Combo5 and comes back as the fifth byte of the frame, 00 to 04. `frame`
// must be in the exact spelling support::hex gives, as the two are compared as text.
struct TextCase {
    const char* name;
    QString text;
    int mode;
    const char* frame;
};

TEST(Synthesis, WorkedFramesInEveryEncoding)
{
    // A frame is FD, a two-byte length with the high byte first, 01 for synthesis, the encoding
    // and then the text. The length counts what follows it: 你好 in GBK is 4 text bytes plus the
    // command and the encoding, so 00 06, and the whole frame is 9 bytes. In UTF-16 the A takes
    // two bytes as well, so A文 has length 6 there but 5 in GBK. No byte order mark is sent, and a
    // line break keeps both its bytes.
    const TextCase cases[] = {
        {"你好 GB2312", "你好", 0, "FD 00 06 01 00 C4 E3 BA C3"},
        {"你好 GBK", "你好", 1, "FD 00 06 01 01 C4 E3 BA C3"},
        {"你好 BIG5", "你好", 2, "FD 00 06 01 02 A7 41 A6 6E"},
        {"你好 UTF-16 LE", "你好", 3, "FD 00 06 01 03 60 4F 7D 59"},
        {"你好 UTF-16 BE", "你好", 4, "FD 00 06 01 04 4F 60 59 7D"},
        {"A文 GBK", "A文", 1, "FD 00 05 01 01 41 CE C4"},
        {"A文 BIG5", "A文", 2, "FD 00 05 01 02 41 A4 E5"},
        {"A文 UTF-16 LE", "A文", 3, "FD 00 06 01 03 41 00 87 65"},
        {"A文 UTF-16 BE", "A文", 4, "FD 00 06 01 04 00 41 65 87"},
        {"line break as CR LF", "A\r\nB", 1, "FD 00 06 01 01 41 0D 0A 42"},
    };
    for (const TextCase& c : cases) {
        // A new console for each case keeps an earlier choice of encoding or an earlier message
        // from hiding a failure.
        ConsoleFixture f;
        synthesize(f, c.text, c.mode);
        EXPECT_EQ(support::hex(f.takeWritten()), c.frame) << c.name;
        EXPECT_TRUE(f.w.messages.shown.isEmpty()) << c.name;
    }
}

// Combo5 is left alone here, so the 01 in the logged frame also pins GBK as the encoding after
// loading. The run is started first so that the later check on playback shows that synthesis ended
// it.
TEST(Synthesis, WholeTextSelectedAndStateLeftBehind)
{
    ConsoleFixture f;
    f.load();
    f.startRun();
    f.w.Text3.setText(QStringLiteral("你好"));
    f.controller().Command6_Click();
    core::ConsoleController& c = f.controller();
    EXPECT_EQ(c.logText(), QStringLiteral("发出一帧，字节数 9\r\n----> FD 00 06 01 01 C4 E3 BA C3 \r\n"));
    EXPECT_EQ(f.w.Text3.selStart(), 0);
    // The selection counts characters, not bytes: 2 for 你好, though they fill 4 bytes of the frame.
    EXPECT_EQ(f.w.Text3.selLength(), 2);
    EXPECT_EQ(c.FrameByteCount, 9);
    EXPECT_EQ(c.SendLength, 9);
    // The last index is that of the frame's last byte, one below its size: 9 bytes give 8.
    EXPECT_EQ(c.sender().lastIndex(), 8);
    EXPECT_FALSE(c.playback().pending());
    EXPECT_TRUE(f.w.Command6.isEnabled());
    EXPECT_GT(f.w.Text3.focusCount, 0);
}

TEST(Synthesis, OnlyTheSelectedCharactersAreSent)
{
    ConsoleFixture f;
    f.load();
    f.w.Text3.setText(QStringLiteral("欢迎A你好B"));
    // Start and length count characters, so this skips 欢迎 and takes A你好: 1 + 2 + 2 = 5 text bytes,
    // hence length 7 in the frame.
    f.w.Text3.setSelection(2, 3);
    f.controller().Command6_Click();
    EXPECT_EQ(f.takeWritten(), support::fromHex("FD 00 07 01 01 41 C4 E3 BA C3"));
    EXPECT_EQ(f.w.Text3.selStart(), 2);
    EXPECT_EQ(f.w.Text3.selLength(), 3);
}

TEST(Synthesis, EmptyBoxSendsNothing)
{
    ConsoleFixture f;
    f.load();
    // Disabled beforehand, so that the last check proves the handler enables the button even when
    // it has nothing to send.
    f.w.Command6.setEnabled(false);
    f.controller().Command6_Click();
    EXPECT_TRUE(f.controller().logText().isEmpty());
    EXPECT_TRUE(f.link.writes.isEmpty());
    EXPECT_TRUE(f.w.Command6.isEnabled());
}

// `keptChars` is the selection left after sending, in characters; `frameBytes` is the whole frame
// with its five leading bytes.
struct TrimCase {
    const char* name;
    QString text;
    int mode;
    int keptChars;
    int frameBytes;
};

TEST(Synthesis, TrimmedToOneSerialFrameAndSplitAbove2000Bytes)
{
    const QString chinese = QString(2046, QChar(0x4F60)); // 你
    // A frame holds at most 4096 bytes, which leaves 4091 for text, and a character is never cut
    // in half. 2046 Chinese characters need 4092 bytes, so 2045 stay and the frame is 4095, one
    // byte short of the limit. In the mixed case 4089 + 2 = 4091 fits exactly and the second 你 is
    // dropped.
    const TrimCase cases[] = {
        {"4092 ASCII", QString(4092, 'a'), 1, 4091, 4096},
        {"2046 Chinese", chinese, 1, 2045, 4095},
        {"UTF-16, 2046 ASCII", QString(2046, 'a'), 3, 2045, 4095},
        {"mixed widths end on a double byte", QString(4089, 'a') + chinese.left(2), 1, 4090, 4096},
        {"1995 text bytes, 2000 in all", QString(1995, 'a'), 1, 1995, 2000},
        {"1996 text bytes, 2001 in all", QString(1996, 'a'), 1, 1996, 2001},
    };
    for (const TrimCase& c : cases) {
        ConsoleFixture f;
        synthesize(f, c.text, c.mode);
        EXPECT_EQ(f.w.Text3.selLength(), c.keptChars) << c.name;
        EXPECT_EQ(f.controller().FrameByteCount, c.frameBytes) << c.name;
        // A frame that leaves in two pieces is still one record in the log.
        EXPECT_EQ(f.controller().logText().count(QStringLiteral("发出一帧")), 1) << c.name;
        EXPECT_TRUE(
            f.controller().logText().startsWith(QStringLiteral("发出一帧，字节数 %1\r\n").arg(c.frameBytes)))
            << c.name;
        QList<int> pieces;
        for (const QByteArray& w : f.link.writes)
            pieces << int(w.size());
        // The first piece is 2000 bytes and the second takes all the rest, even above 2000: 4096
        // goes out as 2000 and 2096, and 2001 as 2000 and 1.
        const QList<int> expected =
            c.frameBytes > 2000 ? QList<int>{2000, c.frameBytes - 2000} : QList<int>{c.frameBytes};
        EXPECT_EQ(pieces, expected) << c.name;
        // The casts keep a high byte from being widened as a negative number if it arrives as a
        // signed char. For 4096 bytes the length is 4093, or 0F FD, and a negative FD would spoil
        // the sum.
        const int length = (quint8(f.controller().FrameBuff[1]) << 8) | quint8(f.controller().FrameBuff[2]);
        EXPECT_EQ(length, c.frameBytes - 3) << c.name;
    }
}

TEST(Synthesis, ASelectionOfExactlyTheLimitLosesNoCharacterInBig5)
{
    // All 4091 characters go out in Big5 as in GBK.
    ConsoleFixture f;
    f.load();
    f.w.Text3.setText(QString(4091, 'z'));
    f.w.Combo5.setCurrentIndex(2);
    f.controller().Combo5_Click();
    f.controller().Command6_Click();
    EXPECT_EQ(f.controller().FrameByteCount, 4096);
    EXPECT_EQ(f.link.written().size(), 4096);
    // The last byte is checked by value, because the two sizes would still match if the final
    // character had been replaced by filler.
    EXPECT_EQ(f.link.written().back(), 'z');
}

TEST(Synthesis, MissingTableShowsTheMessageOnceAndSendsNothing)
{
    QTemporaryDir noTable;
    // The third argument is the program folder, where the table is looked for; this one is empty.
    ConsoleFixture f(true, QString(), noTable.path());
    f.load();
    f.w.Text3.setText(QStringLiteral("你好"));
    f.w.Combo5.setCurrentIndex(2);
    f.controller().Combo5_Click();
    f.controller().Command6_Click();
    ASSERT_EQ(f.w.messages.shown.size(), 1);
    EXPECT_TRUE(f.w.messages.shown[0].contains(QStringLiteral("找不到GBKToBig5AndUnicode.dat文件")));
    EXPECT_TRUE(f.controller().logText().isEmpty());
    EXPECT_TRUE(f.link.writes.isEmpty());
    EXPECT_TRUE(f.w.Command6.isEnabled());

    // The same console carries on in GBK, which needs no table: the frame goes out and the message
    // count stays at 1.
    f.w.Combo5.setCurrentIndex(1);
    f.controller().Combo5_Click();
    f.controller().Command6_Click();
    EXPECT_EQ(f.takeWritten(), support::fromHex("FD 00 06 01 01 C4 E3 BA C3"));
    EXPECT_EQ(f.w.messages.shown.size(), 1);
}

TEST(Synthesis, ATableWithoutABig5FormForACharacterSendsItAsAQuestionMark)
{
    // A table made elsewhere: 文 has 0 for its Big5 code. Synthesis and the preview read it
    // beside the program, or, as installed, from ../share/tqx-console.
    QFile built(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("GBKToBig5AndUnicode.dat")));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    QByteArray table = built.readAll();
    table[59356] = 0; // the record of 文
    table[59357] = 0;
    // The program folder is `bin` in both rounds. In the second it stays empty, so the table can
    // be found only through ../share/tqx-console.
    for (const QString& tableFolder : {QStringLiteral("bin"), QStringLiteral("share/tqx-console")}) {
        QTemporaryDir root;
        const QString programDir = QDir(root.path()).filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(programDir));
        ASSERT_TRUE(QDir().mkpath(QDir(root.path()).filePath(tableFolder)));
        QFile copy(QDir(root.path()).filePath(tableFolder + QStringLiteral("/GBKToBig5AndUnicode.dat")));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(table);
        // Closing writes out what is still buffered; the console must not read a table that is cut
        // short.
        copy.close();

        ConsoleFixture f(true, QString(), programDir);
        synthesize(f, QStringLiteral("A文"), 2);
        EXPECT_TRUE(f.w.messages.shown.isEmpty()) << tableFolder.toStdString();
        // The question mark is one byte, 3F, so the text is 2 bytes and the length 4. The loss is
        // told in the status text and not in a message box.
        EXPECT_EQ(f.takeWritten(), support::fromHex("FD 00 04 01 02 41 3F")) << tableFolder.toStdString();
        EXPECT_EQ(f.w.status.stats, QStringLiteral("合成将发送 2 个文本字节，1 个字符无法用所选编码表示"))
            << tableFolder.toStdString();
    }
}

TEST(ChipCache, StoreAndPlayFrames)
{
    // One console, in this order: the frames count on.
    struct Case {
        const char* name;
        int encoding; // Combo5
        int segment;  // Combo6
        int times;    // Combo7: once + index
        bool play;    // Command13, else the store (Command10)
        const char* frame;
    };
    // A store frame has 31 and the segment where synthesis has 01 and the encoding, so the
    // encoding shows only in the text bytes. A play frame carries no text: its last byte holds the
    // times in the high half and the encoding in the low half. Index 14 means 15 times, so F1 in
    // GBK and F2 in Big5.
    const Case cases[] = {
        {"store in GBK from segment 3", 1, 3, 0, false, "FD 00 06 31 03 C4 E3 BA C3"},
        {"store in UTF-16LE", 3, 3, 0, false, "FD 00 06 31 03 60 4F 7D 59"},
        {"play once in GBK", 1, 3, 0, true, "FD 00 02 32 11"},
        {"play fifteen times", 1, 3, 14, true, "FD 00 02 32 F1"},
        {"play fifteen times in Big5", 2, 3, 14, true, "FD 00 02 32 F2"},
    };
    ConsoleFixture f;
    f.load();
    f.w.Text3.setText(QStringLiteral("你好"));
    for (const Case& c : cases) {
        f.w.Combo5.setCurrentIndex(c.encoding);
        f.controller().Combo5_Click();
        f.w.Combo6.setCurrentIndex(c.segment);
        f.w.Combo7.setCurrentIndex(c.times);
        f.w.Text3.setSelection(0, 0); // no selection: the whole text
        if (c.play)
            f.controller().Command13_Click();
        else
            f.controller().Command10_Click();
        EXPECT_EQ(f.takeWritten(), support::fromHex(c.frame)) << c.name;
        EXPECT_TRUE(f.w.Command6.isEnabled()) << c.name;
    }
    // This is the index of the last byte in the latest frame, not a count of frames: the final
    // play frame has 5 bytes.
    EXPECT_EQ(f.controller().sender().lastIndex(), 4);
}

TEST(ChipCache, LargeStoreIsOneRecordAndTwoPieces)
{
    ConsoleFixture f;
    f.load();
    f.w.Text3.setText(QString(3000, 'a'));
    f.controller().Command10_Click();
    // 3000 text bytes and 5 leading bytes make 3005. The length field is 3002, or 0B BA, and
    // covers both pieces; the second has no header of its own.
    EXPECT_EQ(f.controller().logText().count(QStringLiteral("发出一帧，字节数 3005")), 1);
    ASSERT_EQ(f.link.writes.size(), 2);
    EXPECT_EQ(f.link.writes[0].size(), 2000);
    EXPECT_EQ(f.link.writes[1].size(), 1005);
    EXPECT_EQ(f.link.writes[0].left(5), support::fromHex("FD 0B BA 31 00"));
}

TEST(TypedHex, BothButtonsSendWhatIsTyped)
{
    ConsoleFixture f;
    f.load();
    f.controller().Command29_Click(); // the initial text: a whole synthesis frame
    const QByteArray initial = f.takeWritten();
    // 5 leading bytes and 28 of text; the length 1E is 30, the text plus the command and the
    // encoding.
    EXPECT_EQ(initial.size(), 33);
    EXPECT_EQ(initial.left(5), support::fromHex("FD 00 1E 01 01"));
    EXPECT_EQ(initial.right(2), support::fromHex("A3 A1"));

    f.w.Text5.setText(QStringLiteral("BB B6"));
    // Command29 sends the typed bytes as they are, while Command30 puts a synthesis header before
    // them.
    f.controller().Command30_Click();
    EXPECT_EQ(f.takeWritten(), support::fromHex("FD 00 04 01 01 BB B6"));
    // Another encoding changes the fifth byte alone; the typed bytes are not converted.
    f.w.Combo5.setCurrentIndex(4);
    f.controller().Combo5_Click();
    f.controller().Command30_Click();
    EXPECT_EQ(f.takeWritten(), support::fromHex("FD 00 04 01 04 BB B6"));
    EXPECT_EQ(f.controller().sender().lastIndex(), 6);

    // Without spaces between the bytes the text is refused as not hexadecimal. An empty box, tried
    // next, sends nothing and adds no message.
    f.w.Text5.setText(QStringLiteral("FD0001"));
    f.controller().Command29_Click();
    EXPECT_EQ(f.w.messages.shown, QStringList{QStringLiteral("格式不匹配，不是16进制数值")});
    EXPECT_TRUE(f.link.writes.isEmpty());

    f.w.Text5.setText(QString());
    f.controller().Command29_Click();
    EXPECT_TRUE(f.link.writes.isEmpty());
    EXPECT_EQ(f.w.messages.shown.size(), 1);

    // The record's count is 16-bit: a frame too long for it is refused, not logged as negative.
    QString huge;
    // Each round adds one byte, which makes 32768, one more than the record can count.
    for (int i = 0; i < 32768; ++i)
        huge += QStringLiteral("00 ");
    f.w.Text5.setText(huge);
    f.controller().Command29_Click();
    f.controller().Command30_Click();
    EXPECT_TRUE(f.link.writes.isEmpty());
    // One message from the badly spaced text and one from each button for the oversized one.
    ASSERT_EQ(f.w.messages.shown.size(), 3);
    EXPECT_TRUE(f.w.messages.shown[1].contains(QStringLiteral("32767")));
}

TEST(SpeechAttributes, SlidersVoicesAndReset)
{
    ConsoleFixture f;
    f.load();
    f.w.Combo5.setCurrentIndex(4); // markup always goes out as GBK
    f.controller().Combo5_Click();
    struct Move {
        view::MemorySlider* slider;
        void (core::ConsoleController::*handler)();
        int value;
        const char* frame;
    };
    // The number sent is one below the slider's value: 7 gives [v6] and 1 gives [v0]. A value of
    // 11 gives [v10], whose second digit raises the length to 7.
    const Move moves[] = {
        {&f.w.HScroll1, &core::ConsoleController::HScroll1_Change, 7, "FD 00 06 01 01 5B 76 36 5D"},
        {&f.w.HScroll1, &core::ConsoleController::HScroll1_Change, 11, "FD 00 07 01 01 5B 76 31 30 5D"},
        {&f.w.HScroll1, &core::ConsoleController::HScroll1_Change, 1, "FD 00 06 01 01 5B 76 30 5D"},
        {&f.w.HScroll2, &core::ConsoleController::HScroll2_Change, 3, "FD 00 06 01 01 5B 73 32 5D"},
        {&f.w.HScroll3, &core::ConsoleController::HScroll3_Change, 9, "FD 00 06 01 01 5B 74 38 5D"},
    };
    for (const Move& m : moves) {
        // A run is started anew for each move, since the slider before has already ended the last
        // one.
        f.startRun();
        m.slider->setValue(m.value);
        (f.controller().*m.handler)();
        EXPECT_EQ(support::hex(f.takeWritten()), m.frame);
        EXPECT_FALSE(f.controller().playback().pending());
    }
    f.startRun();
    f.w.Combo4.setCurrentIndex(0);
    f.controller().Combo4_Click();
    EXPECT_EQ(f.takeWritten(), support::fromHex("FD 00 06 01 01 5B 6D 33 5D"));
    f.w.Combo4.setCurrentIndex(5);
    f.controller().Combo4_Click();
    EXPECT_EQ(f.takeWritten(), support::fromHex("FD 00 07 01 01 5B 6D 35 35 5D"));
    EXPECT_TRUE(f.controller().playback().pending()); // a voice leaves playback running

    f.controller().Command34_Click();
    // Just the [d] frame may appear: putting the three sliders back to 6 must not send markup of
    // their own.
    EXPECT_EQ(f.takeWritten(), support::fromHex("FD 00 05 01 01 5B 64 5D"));
    EXPECT_EQ(f.w.HScroll1.value(), 6);
    EXPECT_EQ(f.w.HScroll2.value(), 6);
    EXPECT_EQ(f.w.HScroll3.value(), 6);
    EXPECT_TRUE(f.controller().MarkupSendEnabled);
    // A second reset sends its frame again, although the sliders already stand at 6.
    f.controller().Command34_Click();
    EXPECT_EQ(f.takeWritten(), support::fromHex("FD 00 05 01 01 5B 64 5D"));
}

} // namespace
