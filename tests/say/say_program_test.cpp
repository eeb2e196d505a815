// tqx-say as a script runs it: against its own virtual chip, and against a pseudo terminal whose
// far end the test plays byte by byte, with the real QSerialPort in between.

#include "serial/qt_serial_link.h"
#include "serial/stale_lock.h"
#include "support/process_signal.h"
#include "support/pty_pair.h"
#include "support/time_bounds.h"
#include "text/gbk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using testing_support::PtyPair;
namespace {

// Upper limit for the waits, in milliseconds: 20 s, stretched by kSlowdown on slow builds. The
// waits return as soon as their condition holds, so a generous limit costs time only in a run that
// fails.
constexpr int kBoundMs = 20000 * testing_support::kSlowdown;
const QString kFast = QStringLiteral("10000"); // chip time scale: a minute of speech in 6 ms

// What a run left behind. exitCode stays -1 while the program is still running or when a signal
// ended it, so a comparison with a real status (0 to 3, or 130) fails in both cases.
struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

// tqx-say running, with its output gathered as it comes.
class Say {
public:
    // Standard input comes from one of two places: `input` written through a pipe, or `inputFile`
    // opened as the child's standard input, in which case there is no pipe to close. With
    // closeInput false the pipe stays open, and a program reading it to the end keeps waiting.
    explicit Say(const QStringList& args, const QByteArray& input = {}, bool closeInput = true,
                 const QString& inputFile = {})
    {
        // Has to come before start(): QProcess sets up the child's channels there, and a
        // redirection named later does not reach the running child.
        if (!inputFile.isEmpty())
            m_process.setStandardInputFile(inputFile);
        m_process.start(QStringLiteral(TQX_SAY_PATH), args);
        m_process.waitForStarted(kBoundMs);
        if (!input.isEmpty())
            m_process.write(input);
        // Closing marks the end of the input. QProcess first passes on what write() has queued and
        // closes the channel after that, so no input is cut off.
        if (closeInput && inputFile.isEmpty())
            m_process.closeWriteChannel();
    }
    // A failed ASSERT_ returns from the test at once and may leave the child running. It is killed
    // and waited for here, so that no tqx-say outlives its test and keeps a pty or the virtual
    // chip busy.
    ~Say()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kBoundMs);
        }
    }

    QString out()
    {
        // Each read takes the bytes out of QProcess, so they are collected in m_out. The whole
        // collection is decoded anew on every call: a Chinese character whose three UTF-8 bytes
        // arrive in two reads still comes out right.
        m_out += m_process.readAllStandardOutput();
        return QString::fromUtf8(m_out);
    }
    bool waitForOutput(const QString& text)
    {
        // qWaitFor runs the event loop between its checks, which lets QProcess take in new output,
        // and each check calls out() to collect it. The text is looked for in all output since the
        // start, so it may have come before this call.
        return QTest::qWaitFor([&] { return out().contains(text); }, kBoundMs);
    }
    void interrupt(int signal = SIGINT) { testing_support::signalProcess(m_process, signal); }
    // Waits for the program to end by itself and does not kill it when the bound runs out. The
    // caller then still gets the output so far, for its failure message, with exitCode -1.
    // Standard error is read only here and not kept, so a second call would return it empty.
    Finished finish(int boundMs = kBoundMs)
    {
        (void)QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, boundMs);
        Finished f;
        // The state is asked again because the wait above may have ended by its bound. A program
        // ended by a signal has the exit status CrashExit, and its exit code would mean nothing.
        if (m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit)
            f.exitCode = m_process.exitCode();
        f.out = out();
        f.err = QString::fromUtf8(m_process.readAllStandardError());
        return f;
    }

private:
    QProcess m_process;
    // All of standard output read so far, as raw bytes; out() appends to it and nothing removes
    // from it.
    QByteArray m_out;
};

// Runs tqx-say to its end with its input closed, so a command line that reads standard input meets
// the end of it at once when `input` is empty.
Finished runSay(const QStringList& args, const QByteArray& input = {}, int boundMs = kBoundMs)
{
    // The temporary Say lives until the end of this statement: finish() returns its copy of the
    // output first, and the destructor then finds the process ended, or kills it if the bound ran
    // out.
    return Say(args, input).finish(boundMs);
}

// The frames in the output, in order.
QList<QByteArray> sentFrames(const QString& out)
{
    QList<QByteArray> frames;
    for (const QString& line : out.split(u'\n')) {
        // The mark with its blank is six characters long, hence mid(6) below. fromHex passes over
        // blanks, including the one that ends the line: "FD 00 01 21 " gives four bytes. JSON
        // lines do not start with the mark, so they yield no frames.
        if (line.startsWith(QStringLiteral("----> ")))
            frames << QByteArray::fromHex(line.mid(6).toLatin1());
    }
    return frames;
}

// S for a frame sent, A for 0x41, O for 0x4F, in the order of the output.
QString eventOrder(const QString& out)
{
    QString order;
    // Reply lines are compared whole, so a changed wording drops its letter from the result. Other
    // lines, such as the byte count before a frame, add nothing. Two frames, each accepted and
    // spoken before the next, read "SAOSAO".
    for (const QString& line : out.split(u'\n')) {
        if (line.startsWith(QStringLiteral("----> ")))
            order += u'S';
        else if (line == QStringLiteral("<---- 返回：41  接收成功"))
            order += u'A';
        else if (line == QStringLiteral("<---- 返回：4F  芯片空闲"))
            order += u'O';
    }
    return order;
}

QString decodeText(const QByteArray& frame)
{
    // Five bytes come before the text: FD, two of length, the command and the encoding. FD 00 06
    // 01 01 C4 E3 BA C3 leaves C4 E3 BA C3, which is 你好 in GBK.
    const QByteArray textBytes = frame.sliced(5);
    // Encoding 3 is UTF-16 with the low byte first. Any other value is read as GBK, so a test that
    // sends a further encoding needs a case of its own here.
    switch (frame[4]) {
    case 3:
        // Without a byte order mark fromUtf16 takes the byte order of the machine, which fits
        // encoding 3 on a little-endian one. The length is given in 16-bit units, hence half the
        // bytes.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(textBytes.constData()),
                                  textBytes.size() / 2);
    default:
        return text::fromGbk(textBytes);
    }
}

// Counts the lines that say something: the final line break and blank lines do not count, and
// empty output gives 0. Tests use it to hold a failure to exactly one line.
int stderrLines(const Finished& f)
{
    return int(f.err.trimmed().split(u'\n', Qt::SkipEmptyParts).size());
}

// A file of frames, as the window's 常用帧 keep them: hex in any of the log's forms and a text,
// each repeat after the frame's answer and its wait.
TEST(SayEmulator, AFileOfFramesIsSentWithItsRepeatsAndWaits)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("frames.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A line of settings belongs to the frame that follows it: "repeat 3" and "wait 200" act on
    // the 0xFD form, not on the frame above them. The last line is 你好 in UTF-8, which "encoding
    // utf16be" turns into 4F 60 59 7D when it is sent.
    file.write("# a bench script\n"
               "FD 00 01 21\n"
               "# name again\n"
               "# repeat 3\n"
               "# wait 200\n"
               "----> 0xFD 0x00 0x01 0x21 \n"
               "# encoding utf16be\n"
               "\xE4\xBD\xA0\xE5\xA5\xBD\n");
    // Closing writes out QFile's buffer. Before that the child could find the file empty or cut.
    file.close();
    QElapsedTimer took;
    took.start();
    const Finished f = runSay({"--emulator", "--mute", "--time-scale", kFast, "--frames", path});
    EXPECT_EQ(f.exitCode, 0) << f.err.toStdString();
    const QByteArray status = QByteArray::fromHex("FD000121");
    // One status frame from the first line and three from the repeated one make four; the text
    // frame follows. Its length of 6 counts the command, the encoding and four bytes of text.
    EXPECT_EQ(sentFrames(f.out),
              (QList<QByteArray>{status, status, status, status, QByteArray::fromHex("FD000601044F60597D")}))
        << f.out.toStdString();
    // Three waits of 200 ms give at least 600 ms of real time although the chip's clock runs 10000
    // times faster: the waits of the file are not scaled with it. The timer started before the
    // program did, so starting up can only add to the figure.
    EXPECT_GE(took.elapsed(), 3 * 200);
    // Every frame is answered before the next goes.
    EXPECT_EQ(eventOrder(f.out).left(12), QStringLiteral("SAOSAOSAOSAO")) << f.out.toStdString();
}

TEST(SayEmulator, SpeaksATextAndPrintsFrameAndReplies)
{
    const Finished f = runSay({"--emulator", "--time-scale", kFast, "你好"});
    EXPECT_EQ(f.exitCode, 0) << f.err.toStdString();
    // Nine bytes go out while the length field says 6: it leaves out the FD and its own two bytes.
    // The printed frame ends in a blank before the line break.
    EXPECT_TRUE(f.out.contains(QStringLiteral("发出一帧，字节数 9\n----> FD 00 06 01 01 C4 E3 BA C3 \n")))
        << f.out.toStdString();
    EXPECT_TRUE(f.out.endsWith(QStringLiteral("<---- 返回：41  接收成功\n<---- 返回：4F  芯片空闲\n")))
        << f.out.toStdString();
    EXPECT_TRUE(f.err.isEmpty()) << f.err.toStdString();
}

TEST(SayEmulator, JsonSummaryAddsUp)
{
    const Finished f =
        runSay({"--emulator", "--time-scale", "50", "--json", "-"}, QByteArray("一\n二二\n三三三\n四\n五\n"));
    ASSERT_EQ(f.exitCode, 0) << f.err.toStdString();
    int sent = 0;
    int accepted = 0;
    QMap<int, double> acceptMs;
    QMap<int, double> idleMs;
    QJsonObject summary;
    for (const QString& line : f.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        // A line is told apart by its keys. Whatever is neither a sent frame nor a reply 41 or 4F
        // is taken for the summary, so an unexpected line at the end would leave the summary empty
        // and fail the sums below.
        if (o.contains(QStringLiteral("sent")))
            ++sent;
        else if (o[QStringLiteral("reply")] == QStringLiteral("41"))
            ++accepted, acceptMs[o["frame"].toInt()] = o["ms"].toDouble();
        else if (o[QStringLiteral("reply")] == QStringLiteral("4F"))
            idleMs[o["frame"].toInt()] = o["ms"].toDouble();
        else
            summary = o["summary"].toObject();
    }
    EXPECT_EQ(sent, 5);
    // The maps are keyed by the frame number in the reply. Equal lists of keys therefore mean that
    // each of the five frames was both accepted and reported idle, and that the numbering starts
    // at 1.
    EXPECT_EQ(acceptMs.keys(), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(idleMs.keys(), acceptMs.keys());
    EXPECT_EQ(summary["frames"].toInt(), sent);
    EXPECT_EQ(summary["accepted"].toInt(), accepted);
    EXPECT_EQ(summary["refused"].toInt() + summary["unanswered"].toInt(), 0);
    // A frame's speech lasts from its acceptance to its idle reply. The five differences are added
    // up here and compared with the summary's total, with 1.1 ms of leeway a frame, 5.5 ms in all.
    double spoken = 0;
    double longest = 0;
    for (auto it = idleMs.begin(); it != idleMs.end(); ++it) {
        spoken += *it - acceptMs[it.key()];
        longest = std::max(longest, acceptMs[it.key()]);
    }
    // The summary keeps the idle reply to the millisecond.
    EXPECT_NEAR(summary["spoken_ms_total"].toDouble(), spoken, 5 * 1.1);
    // The leeway of 0.06 is just over half a tenth, so a maximum rounded to one decimal still
    // matches.
    EXPECT_NEAR(summary["accept_ms_max"].toDouble(), longest, 0.06);
}

TEST(SayEmulator, StandardInputLinesAreSpokenInOrder)
{
    // Holds a CRLF, a plain line break, an empty line and a last line without any break. Three
    // texts are expected: the CR is not part of the first, the empty line makes no frame, and the
    // last line counts although nothing ends it.
    const QByteArray utf8 = "第一行\r\nsecond\n\n第三行";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("some.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(utf8) == utf8.size());
    f.close();
    struct Case {
        const char* name;
        QStringList args;
        QByteArray input;
        QString inputFile;
    };
    // The same text reaches tqx-say in four ways. With no TEXT argument it reads standard input by
    // itself; with "-" among the arguments the lines are spoken at that place, between 零 and 终,
    // which makes five frames instead of three.
    const Case cases[] = {
        {"a pipe", {}, utf8, {}},
        {"a file", {}, {}, file},
        {"a pipe in GBK", {"--input-encoding", "gbk"}, text::toGbk(QString::fromUtf8(utf8)), {}},
        {"where - stands", {"零", "-", "终"}, utf8, {}},
    };
    for (const Case& c : cases) {
        Say say(QStringList{"--emulator", "--time-scale", kFast} + c.args, c.input, true, c.inputFile);
        const Finished r = say.finish();
        EXPECT_EQ(r.exitCode, 0) << c.name << r.err.toStdString();
        QStringList texts;
        for (const QByteArray& frame : sentFrames(r.out))
            texts << decodeText(frame);
        QStringList expected{"第一行", "second", "第三行"};
        if (c.args.contains("-"))
            expected = QStringList{"零"} + expected + QStringList{"终"};
        EXPECT_EQ(texts, expected) << c.name;
        // Holding the whole order, and not just the number of replies, shows that no frame left
        // before the one in front of it was reported idle.
        EXPECT_EQ(eventOrder(r.out), QStringLiteral("SAO").repeated(expected.size())) << c.name;
    }
}

TEST(SayEmulator, InputThatIsNotUtf8IsToldAndStillSent)
{
    // In GBK 你好 is C4 E3 BA C3. As UTF-8 the C4 would need a byte from 80 to BF after it, and E3
    // is none, so the very first character is invalid. That earns a warning and not a failure: the
    // status stays 0 and one frame goes out.
    const Finished f = runSay({"--emulator", "--time-scale", kFast}, text::toGbk(QStringLiteral("你好")));
    EXPECT_EQ(f.exitCode, 0);
    EXPECT_TRUE(f.err.contains(QStringLiteral("line 1 of standard input is not valid UTF-8")))
        << f.err.toStdString();
    EXPECT_EQ(sentFrames(f.out).size(), 1);
}

TEST(SayEmulator, ATextArgumentThatIsNotUtf8IsToldAndStillSent)
{
    // QProcess passes its arguments as UTF-8: a shell puts the bad byte into the second TEXT.
    QProcess shell;
    // The argument after the script becomes $0, here the path of tqx-say. printf turns \377 into
    // the byte FF, which does not occur in UTF-8. exec puts tqx-say in the shell's place, so the
    // exit code and the output read below are its own.
    shell.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("exec \"$0\" --emulator --time-scale %1 ok \"$(printf 'a\\377b')\"").arg(kFast),
         QStringLiteral(TQX_SAY_PATH)});
    ASSERT_TRUE(shell.waitForFinished(kBoundMs));
    const QString err = QString::fromUtf8(shell.readAllStandardError());
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    EXPECT_EQ(shell.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(err.trimmed(), QStringLiteral("tqx-say: TEXT 2 is not valid UTF-8; its bad bytes go out as ?"));
    const QList<QByteArray> frames = sentFrames(out);
    ASSERT_EQ(frames.size(), 2) << out.toStdString();
    // Past the five bytes of header the text has kept its length of three: the one bad byte became
    // one question mark and its neighbours are untouched.
    EXPECT_EQ(frames[1].sliced(5), QByteArray("a?b"));
}

TEST(SayEmulator, CacheStoreFromASegmentThenPlay)
{
    const Finished f =
        runSay({"--emulator", "--time-scale", kFast, "--cache-store", "3", "--cache-play", "2", "你好"});
    EXPECT_EQ(f.exitCode, 0) << f.err.toStdString();
    // The number of each option sits in the upper half of its frame's last header or data byte:
    // --cache-store 3 gives 0x31 before the text, and --cache-play 2 gives 0x21. The store goes
    // out first, so there is something to play.
    EXPECT_EQ(sentFrames(f.out), (QList<QByteArray>{QByteArray::fromHex("FD00063103C4E3BAC3"),
                                                    QByteArray::fromHex("FD00023221")}));

    // Three frames of text from segment 14 on would need segment 16.
    const Finished full = runSay({"--emulator", "--cache-store", "14", QString(10000, u'a')});
    // 10000 bytes need three frames, as one holds at most 4091 bytes of text, and these would take
    // segments 14, 15 and 16. The refusal comes with the status of a usage error and before any
    // frame is sent, so the cache is not left half filled.
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_TRUE(full.err.contains(QStringLiteral("cache segments"))) << full.err.toStdString();
    EXPECT_TRUE(sentFrames(full.out).isEmpty());
}

TEST(SayEmulator, ALongTextGoesOutFrameAfterFrameEachAfterTheIdleReply)
{
    // Mixes characters of one and two GBK bytes, so the place where a frame is full can fall
    // inside a character. Each round of five pieces is 12 + 4 * 9 = 48 characters, and the loop
    // runs a little past 10000 before truncate() cuts it to size.
    QString longText;
    for (int i = 0; longText.size() < 10000; ++i)
        longText += i % 5 == 0 ? QStringLiteral("Frame text, ") : QStringLiteral("语音合成系统的演示");
    longText.truncate(10000);
    struct Case {
        const char* name;
        QStringList args;
        QByteArray input;
        QString expected; // the text as the chip receives it
        int encoding;
    };
    QString withBreaks = longText;
    // Puts line breaks in place of the characters at 3000 and 7000; the next step, 11000, is past
    // the end. The length stays 10000, but each break goes to the chip as CR LF, so 10002
    // characters are expected there.
    for (int i = 3000; i < withBreaks.size(); i += 4000)
        withBreaks[i] = u'\n';
    QString sentWithBreaks = withBreaks;
    sentWithBreaks.replace(u'\n', QStringLiteral("\r\n"));
    const Case cases[] = {
        {"GBK from standard input", {}, longText.toUtf8(), longText, 1},
        {"UTF-16 from an argument with line breaks",
         {"--encoding", "utf16le", withBreaks},
         {},
         sentWithBreaks,
         3},
    };
    // Each frame waits for its replies (tqx-say's bound of a reply, given here), and the chip
    // synthesizes its speech meanwhile (espeak-ng, in real processor time whatever its clock).
    const int replySeconds = 10 * testing_support::kSlowdown;
    // An upper estimate for the time limit: 20000 bytes at 4000 a frame make 5, plus 1 gives 6.
    // The run below may take (6 + 1) * 2 replies of 10 s each, 140 s before kSlowdown, because
    // each frame waits for an acceptance and an idle reply.
    const int frames = 2 * 10000 / 4000 + 1; // at most two bytes a character
    for (const Case& c : cases) {
        const Finished f = runSay(
            QStringList{"--emulator", "--time-scale", kFast, "--timeout", QString::number(replySeconds)} +
                c.args,
            c.input, (frames + 1) * 2 * replySeconds * 1000);
        ASSERT_EQ(f.exitCode, 0) << c.name << f.err.toStdString();
        // Inside the loop `frames` is the list of frames really sent and hides the estimate of the
        // same name above.
        const QList<QByteArray> frames = sentFrames(f.out);
        ASSERT_GE(frames.size(), 3) << c.name;
        QString joined;
        for (const QByteArray& frame : frames) {
            EXPECT_LE(frame.size(), 4096) << c.name;
            // The cast is needed where char is signed: FD would be -3 there and would not equal
            // 0xFD. The same goes for the length bytes on the next line, whose sum would otherwise
            // come out negative.
            EXPECT_EQ(std::uint8_t(frame[0]), 0xFD);
            // The length is sent high byte first and leaves out the three bytes FD, high and low.
            // A full frame of 4096 bytes therefore carries 4093, or 0F FD.
            EXPECT_EQ((std::uint8_t(frame[1]) << 8 | std::uint8_t(frame[2])), frame.size() - 3) << c.name;
            EXPECT_EQ(frame[3], 0x01);
            EXPECT_EQ(frame[4], c.encoding);
            joined += decodeText(frame);
        }
        // Each frame was decoded by itself, so a character cut in two at a frame's end would show
        // here as damaged text, and a lost or doubled one as a difference.
        EXPECT_EQ(joined, c.expected) << c.name;
        EXPECT_EQ(eventOrder(f.out), QStringLiteral("SAO").repeated(frames.size())) << c.name;
    }
}

TEST(SayEmulator, CtrlCSendsTheStopFrameBeforeExiting)
{
    // No --time-scale is given: the sixty characters must still be being spoken when the signal
    // arrives. Waiting for the 41 first makes sure that the chip has taken the frame and there is
    // speech to stop.
    Say say({"--emulator", "--mute", QStringLiteral("长文本").repeated(20)});
    ASSERT_TRUE(say.waitForOutput(QStringLiteral("41  接收成功")));
    say.interrupt();
    const Finished f = say.finish();
    // 130 is the shell's convention for a program ended by Ctrl+C: 128 plus SIGINT's number, 2.
    // Here the program returns it itself, after an orderly end.
    EXPECT_EQ(f.exitCode, 130);
    EXPECT_TRUE(f.out.contains(QStringLiteral("----> FD 00 01 02 \n<---- 返回：41  接收成功")))
        << f.out.toStdString();
    EXPECT_TRUE(f.err.contains(QStringLiteral("interrupted"))) << f.err.toStdString();
}

TEST(SayEmulator, TheVirtualChipsVoiceGoesToWavFiles)
{
    QTemporaryDir dir;
    const Finished f =
        runSay({"--emulator", "--mute", "--wav-dir", dir.path(), "--time-scale", "100", "你好", "世界"});
    EXPECT_EQ(f.exitCode, 0) << f.err.toStdString();
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
    // One file an utterance, numbered from 1 in the order of speaking. The leading zeros make the
    // sorting by name agree with that order.
    ASSERT_EQ(files, (QStringList{"0001.wav", "0002.wav"}));
    for (const QString& name : files) {
        QFile wav(dir.filePath(name));
        ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
        const QByteArray bytes = wav.readAll();
        // A WAV file starts with RIFF, then four bytes of size, then WAVE, hence the look at
        // offset 8. The plain header is 44 bytes long, so a longer file has samples in it.
        EXPECT_TRUE(bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE") << name.toStdString();
        EXPECT_GT(bytes.size(), 44) << name.toStdString(); // some sound after the header
    }
}

// A WAV folder that cannot be made: the speech goes on, and the run's status says that the files
// asked for are not there, naming why after the speech.
TEST(SayEmulator, AWavFolderThatCannotBeMadeEndsInStatusOneAfterTheSpeech)
{
    QTemporaryDir dir;
    // An ordinary file where the path needs a folder: nothing can be created below it, not even by
    // root, whom a folder without write permission would not stop.
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    const QString wavDir = plain.fileName() + QStringLiteral("/wav");
    const Finished f =
        runSay({"--emulator", "--mute", "--wav-dir", wavDir, "--time-scale", "100", "你好", "世界"});
    EXPECT_EQ(f.exitCode, 1) << f.err.toStdString();
    EXPECT_EQ(f.out.count(QStringLiteral("4F  芯片空闲")), 2) << "both spoken: " << f.out.toStdString();
    EXPECT_EQ(f.err.count(QStringLiteral("cannot be created")), 2)
        << "said at once, named at the end: " << f.err.toStdString();
    EXPECT_TRUE(f.err.trimmed().endsWith(QStringLiteral("the folder %1 cannot be created").arg(wavDir)))
        << f.err.toStdString();
}

// A WAV folder on a disk that fills during the first utterance: the system's reason is told,
// the cut file is removed (which makes room again), the chip speaks on, and the run ends in 1. Needs root
// (and unshare) to mount a small tmpfs in a mount namespace of its own.
TEST(SayEmulator, AFullDiskUnderTheWavFolderIsToldAndLeavesNoCutFile)
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        GTEST_SKIP() << "mounting a small tmpfs needs root and unshare";
    QTemporaryDir dir;
    QProcess run;
    // The script gets the folder as $1, the program as $2 and the long text as $3. Status 99 tells
    // a failed mount from any status of tqx-say. The program's own output is dropped, so `out`
    // holds just the listing. That has to be made inside the script, as the mount is gone with its
    // namespace, and the status is saved first because ls would replace it.
    run.start(
        QStringLiteral("unshare"),
        {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 99; \"$2\" --emulator --mute "
                        "--time-scale 100 --wav-dir \"$1\" \"$3\" 你好 >/dev/null; code=$?; ls -l \"$1\"; "
                        "exit $code"),
         QStringLiteral("sh"), dir.path(), QStringLiteral(TQX_SAY_PATH),
         QStringLiteral("今天天气很好，我们一起去公园散步吧。今天天气很好")});
    ASSERT_TRUE(run.waitForFinished(60'000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitCode(), 1) << "a file asked for is not whole: " << err.toStdString();
    // The system is asked for its own wording of ENOSPC, so the test does not depend on how the C
    // library phrases it.
    EXPECT_TRUE(
        err.contains(QStringLiteral("0001.wav: %1").arg(QString::fromLocal8Bit(std::strerror(ENOSPC)))))
        << err.toStdString();
    EXPECT_TRUE(err.trimmed().endsWith(QStringLiteral("0001.wav: %1; the incomplete file is removed")
                                           .arg(QString::fromLocal8Bit(std::strerror(ENOSPC)))))
        << "the first failure named after the speech: " << err.toStdString();
    // With the cut first file removed there is room in the 64 KB again, which is why the short
    // second utterance has its file in the listing.
    EXPECT_FALSE(out.contains(QStringLiteral("0001.wav"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("0002.wav"))) << out.toStdString();
}

// The far end of a pseudo terminal, answering each frame as the test says. The timeout is short
// where the test waits for it to run out, and long enough for a loaded machine where the answer
// must come within it.
struct FarEndCase {
    const char* name;
    QStringList args;
    // In seconds, as a string, since it goes to --timeout as it stands.
    const char* timeout;
    int frameBytes;   // what tqx-say sends
    QByteArray reply; // what the chip end answers
    int exitCode;
    const char* said; // on stderr for a failure, on stdout for success
};

TEST(SayPort, ExitStatusFollowsTheChipsAnswer)
{
    // The replies are the chip's single bytes written as letters: A is 41, O is 4F, N is 4E, and E
    // refuses. 你好 makes a frame of 5 + 4 = 9 bytes, "a" one of 6, and the queries have 4. The
    // cases with an answer missing have to sit out their timeout and get a short one.
    const FarEndCase cases[] = {
        {"refused", {"你好"}, "5", 9, "E", 1, "refused"},
        {"silent", {"你好"}, "0.2", 9, "", 1, "no answer"},
        {"accepted is enough with --wait accepted",
         {"--wait", "accepted", "你好"},
         "5",
         9,
         "A",
         0,
         "41  接收成功"},
        {"taken but never idle", {"a"}, "1", 6, "A", 1, "idle"},
        {"spoken", {"你好"}, "5", 9, "AO", 0, "4F  芯片空闲"},
        {"status answered", {"--status"}, "5", 4, "AN", 0, "4E  芯片正在播音"},
        {"status never answered", {"--status"}, "1", 4, "A", 1, "no answer"},
        {"version text", {"--version-query"}, "5", 4, "SV2.1", 0, "58  软件版本号：SV2.1"},
    };
    for (const FarEndCase& c : cases) {
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        Say say(QStringList{"--port", pty.path(), "--timeout", c.timeout} + c.args);
        // The answer is written only after the whole frame has come through. An earlier one would
        // arrive while no frame was waiting for it.
        const QByteArray frame = pty.readExactly(c.frameBytes, kBoundMs);
        EXPECT_EQ(frame.size(), c.frameBytes) << c.name;
        pty.write(c.reply);
        const Finished f = say.finish();
        EXPECT_EQ(f.exitCode, c.exitCode) << c.name << f.err.toStdString();
        // A failure has to explain itself on standard error, in a single line; a success is read
        // from the replies on standard output.
        const QString& where = c.exitCode == 0 ? f.out : f.err;
        EXPECT_TRUE(where.contains(QString::fromUtf8(c.said))) << c.name << where.toStdString();
        if (c.exitCode != 0) {
            EXPECT_EQ(stderrLines(f), 1) << c.name << f.err.toStdString();
        }
    }
}

TEST(SayPort, JsonLinesCarryIncreasingTimes)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Say say({"--port", pty.path(), "--json", "你好"});
    ASSERT_EQ(pty.readExactly(9, kBoundMs).size(), 9);
    // A chip answers once the frame has crossed the line: 9 bytes at 9600 baud take 9.4 ms from
    // the write, which a pty does not take.
    QElapsedTimer crossed;
    crossed.start();
    (void)QTest::qWaitFor([&] { return crossed.elapsed() >= 12; }, 1000);
    pty.write("A");
    // Waiting for the acceptance to be printed before the idle reply is written puts the two into
    // separate reads. Written together they would carry the same time, and the strict comparisons
    // below would fail.
    ASSERT_TRUE(say.waitForOutput(QStringLiteral("接收成功")));
    pty.write("O");
    const Finished f = say.finish();
    ASSERT_EQ(f.exitCode, 0) << f.err.toStdString();
    QList<QJsonObject> lines;
    for (const QString& line : f.out.split(u'\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        lines << doc.object();
    }
    // One line for the frame sent, one for each of the two replies, and the summary last.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0]["sent"].toString(), QStringLiteral("FD 00 06 01 01 C4 E3 BA C3"));
    EXPECT_EQ(lines[1]["reply"].toString(), QStringLiteral("41"));
    EXPECT_EQ(lines[1]["text"].toString(), QStringLiteral("接收成功"));
    EXPECT_EQ(lines[2]["reply"].toString(), QStringLiteral("4F"));
    EXPECT_EQ(lines[2]["text"].toString(), QStringLiteral("芯片空闲"));
    // Both replies answer the one frame, the idle one later after its end on the wire.
    EXPECT_EQ(lines[1]["frame"].toInt(), 1);
    EXPECT_EQ(lines[2]["frame"].toInt(), 1);
    EXPECT_GE(lines[1]["ms"].toDouble(), 0.0);
    EXPECT_GT(lines[2]["ms"].toDouble(), lines[1]["ms"].toDouble());
    const QJsonObject summary = lines[3]["summary"].toObject();
    EXPECT_EQ(summary["frames"].toInt(), 1);
    EXPECT_EQ(summary["accepted"].toInt(), 1);
    // With a single acceptance the largest value and the median are the same number, so they can
    // be compared exactly.
    EXPECT_EQ(summary["accept_ms_max"].toDouble(), summary["accept_ms_median"].toDouble());
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_GT(lines[i]["t"].toDouble(), lines[i - 1]["t"].toDouble()) << i;
    EXPECT_GE(lines[0]["t"].toDouble(), 0.0);
}

TEST(SayPort, SummaryCountsTheRefusedAndTheUnanswered)
{
    struct Case {
        const char* reply;
        const char* line;
    };
    // The first case is answered well within the 0.3 s; the second writes nothing and lets them
    // run out. Both end in status 1, and the summary's counts tell the two apart.
    const Case cases[] = {
        {"E", "1 frame: 0 accepted, 1 refused, 0 unanswered"},
        {"", "1 frame: 0 accepted, 0 refused, 1 unanswered"},
    };
    for (const Case& c : cases) {
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        Say say({"--port", pty.path(), "--timeout", "0.3", "--summary", "你好"});
        ASSERT_EQ(pty.readExactly(9, kBoundMs).size(), 9);
        pty.write(c.reply);
        const Finished f = say.finish();
        EXPECT_EQ(f.exitCode, 1) << c.reply;
        EXPECT_TRUE(f.err.contains(QStringLiteral("tqx-say: ") + QString::fromUtf8(c.line)))
            << f.err.toStdString();
        // --summary writes its sentence to standard error and does not switch standard output over
        // to JSON.
        EXPECT_FALSE(f.out.contains(u'{')) << f.out.toStdString();
    }
}

TEST(SayPort, AFrameIsNeverGivenUpBeforeItsTimeout)
{
    // The wait for a reply ran on a coarse timer, which may end up to 5 % early: a silent chip
    // was told unanswered after 0.95 s of --timeout 1, and an answer at 0.98 s was lost. Whether
    // it ends early depends on where the wait falls between the timer's boundaries: five tries.
    for (int run = 0; run < 5; ++run) {
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        Say say({"--port", pty.path(), "--timeout", "0.4", "--json", "--stop"});
        ASSERT_EQ(pty.readExactly(4, kBoundMs).size(), 4);
        const Finished f = say.finish();
        EXPECT_EQ(f.exitCode, 1) << f.err.toStdString();
        const QStringList lines = f.out.split(u'\n', Qt::SkipEmptyParts);
        // The frame sent and the summary: as no reply came, there is no line between them, and the
        // time between the two covers the whole wait.
        ASSERT_EQ(lines.size(), 2) << f.out.toStdString();
        const double sent = QJsonDocument::fromJson(lines[0].toUtf8()).object()["t"].toDouble();
        const QJsonObject summary = QJsonDocument::fromJson(lines[1].toUtf8()).object();
        EXPECT_EQ(summary["summary"].toObject()["unanswered"].toInt(), 1);
        // "t" counts in milliseconds, so --timeout 0.4 must show as at least 400. Only the lower
        // limit is held: a loaded machine may well take longer.
        EXPECT_GE(summary["t"].toDouble() - sent, 400.0) << f.out.toStdString();
    }
}

TEST(SayPort, JsonLinesOfOneBurstShareTheirTime)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Say say({"--port", pty.path(), "--json", "你好"});
    ASSERT_EQ(pty.readExactly(9, kBoundMs).size(), 9);
    pty.write("AO"); // one write: one read, one burst
    const Finished f = say.finish();
    ASSERT_EQ(f.exitCode, 0) << f.err.toStdString();
    QList<double> replyTimes;
    for (const QString& line : f.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        if (o.contains(QStringLiteral("reply")))
            replyTimes << o[QStringLiteral("t")].toDouble();
    }
    ASSERT_EQ(replyTimes.size(), 2) << f.out.toStdString();
    // Compared exactly on purpose: both replies carry the moment of the read that brought them,
    // not of their own printing.
    EXPECT_EQ(replyTimes[0], replyTimes[1]) << f.out.toStdString();
}

TEST(SayPort, CtrlCSendsTheStopFrameToTheChip)
{
    // Ctrl+C, SIGTERM, and the terminal hanging up.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        Say say({"--port", pty.path(), "你好"});
        ASSERT_EQ(pty.readExactly(9, kBoundMs).size(), 9);
        pty.write("A");
        ASSERT_TRUE(say.waitForOutput(QStringLiteral("接收成功")));
        say.interrupt(signal);
        // The stop frame is read before anything more is written: it has to go out on the signal
        // alone, without an idle reply to the speech.
        EXPECT_EQ(pty.readExactly(4, kBoundMs), QByteArray::fromHex("FD 00 01 02")) << signal;
        pty.write("AO");
        // All three signals end in the same status. SIGTERM does not give 143, nor SIGHUP 129, as
        // they would if the signal itself ended the program.
        EXPECT_EQ(say.finish().exitCode, 130) << signal;
    }
}

// tqx-say speaking 你好 to the pty, its standard output the write end of `outPipe` (which the
// caller's side no longer holds once this returns).
void startSayWithOutputTo(QProcess& say, const PtyPair& pty, int outPipe[2])
{
    const int outWrite = outPipe[1];
    // Runs in the child just before the program is loaded, after QProcess has set up its own
    // channels, so the pipe takes the place of QProcess's output. The copy made by dup2 stays open
    // in the new program, while the ends opened with O_CLOEXEC close. The number is captured by
    // value because the array belongs to the caller.
    say.setChildProcessModifier([outWrite] { ::dup2(outWrite, STDOUT_FILENO); });
    say.start(QStringLiteral(TQX_SAY_PATH),
              {QStringLiteral("--port"), pty.path(), QStringLiteral("--timeout"), QStringLiteral("60"),
               QStringLiteral("你好")});
    ::close(outPipe[1]);
}

TEST(SayPort, AReaderThatGoesAwayStopsTheChip)
{
    // `tqx-say … | head -1`: the reader of standard output is gone before the run ends. The
    // chip is told to stop instead of being left speaking by a program killed by SIGPIPE.
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    int outPipe[2];
    // O_CLOEXEC keeps the child from inheriting the pipe's ends apart from its standard output.
    // With the reading end closed before the start, there is no reader at all, and the first write
    // of the program fails.
    ASSERT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    ::close(outPipe[0]);
    QProcess say;
    startSayWithOutputTo(say, pty, outPipe);
    ASSERT_TRUE(say.waitForStarted(kBoundMs));
    // The synthesis frame, then the stop frame.
    EXPECT_EQ(pty.readExactly(13, kBoundMs), QByteArray::fromHex("FD 00 06 01 01 C4 E3 BA C3 FD 00 01 02"));
    pty.write("A");
    EXPECT_TRUE(QTest::qWaitFor([&] { return say.state() == QProcess::NotRunning; }, kBoundMs));
    EXPECT_EQ(say.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(say.exitCode(), 130);
    // Reached with a running child only when the wait above has failed; the kill keeps it from
    // going on beyond the test.
    if (say.state() != QProcess::NotRunning) {
        say.kill();
        say.waitForFinished(kBoundMs);
    }
}

TEST(SayPort, CtrlCEndsTheRunWhileNobodyReadsTheOutput)
{
    // Standard output is a pipe that nobody reads, and the chip's end floods acceptances, a
    // reply line each, until the pipe is full and every further line has to wait for room.
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    int outPipe[2];
    ASSERT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    QProcess say;
    startSayWithOutputTo(say, pty, outPipe);
    ASSERT_TRUE(say.waitForStarted(kBoundMs));
    // The frame has to be taken off the line before the flood begins, so the acceptances come as
    // answers to it and the program is already waiting for replies.
    ASSERT_EQ(pty.readExactly(9, kBoundMs).size(), 9);
    // Until the pipe is full, and then a good many floods more: every line after those that
    // filled it waits for room that never comes.
    const int capacity = ::fcntl(outPipe[0], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    int floodsAfterFull = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Every A makes tqx-say print a whole line, so one flood of 4096 bytes asks for far
            // more output than it has bytes itself.
            pty.write(QByteArray(4096, 'A'));
            // FIONREAD tells how many bytes wait in the pipe without taking any out. Reading them
            // instead would make room and undo the very state the test needs.
            int queued = 0;
            ::ioctl(outPipe[0], FIONREAD, &queued);
            if (queued >= capacity - 4096) // within a page of full
                ++floodsAfterFull;
            // 64 floods after the pipe is full are 262144 further acceptances. The program must
            // still notice the signal with that backlog behind it.
            return floodsAfterFull >= 64;
        },
        kBoundMs));
    // Takes away whatever has already arrived at the far end, so the next four bytes read there
    // are what the signal brought about.
    pty.drain();

    testing_support::signalProcess(say, SIGINT);
    EXPECT_EQ(pty.readExactly(4, kBoundMs), QByteArray::fromHex("FD000102"));
    pty.write("AO");
    EXPECT_TRUE(QTest::qWaitFor([&] { return say.state() == QProcess::NotRunning; }, kBoundMs));
    EXPECT_EQ(say.exitCode(), 130);
    if (say.state() != QProcess::NotRunning) {
        say.kill();
        say.waitForFinished(kBoundMs);
    }
    ::close(outPipe[0]);
}

// --print-frame hex prints the very frames the same command line sends to a chip, and opens no
// device: none is named, and the run ends as soon as its input does.
TEST(SayPrintFrame, HexIsWhatTheSameCommandLineSends)
{
    struct Case {
        const char* name;
        QStringList args;
        QByteArray input;
    };
    QTemporaryDir dir;
    const QString frames = QDir(dir.path()).filePath(QStringLiteral("frames.txt"));
    QFile file(frames);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three kinds of entry: a frame in hex, a text with an encoding of its own, and ABCD, which
    // could also pass for two hex bytes and therefore stands under a "# text" line.
    file.write("FD 00 01 21\n# encoding utf16be\n\xE4\xBD\xA0\xE5\xA5\xBD\n# text\nABCD\n");
    file.close();
    // The long text is 5000 characters of two bytes plus "abc", 10003 bytes. With room for 4091 a
    // frame, and no character cut, that is 4090, 4090 and 1823, so three frames.
    const Case cases[] = {
        {"text with attributes", {"--volume", "3", "--voice", "51", "你好"}, {}},
        {"a file of frames", {"--frames", frames}, {}},
        {"a text of three frames", {QString(5000, u'好') + QStringLiteral("abc")}, {}},
        {"standard input, UTF-16BE", {"--encoding", "utf16be", "-"}, "一\n二\r\n"},
        {"cache store and play", {"--cache-store", "3", "--cache-play", "2", "存一下"}, {}},
        {"a control", {"--status"}, {}},
        {"a frame given", {"--frame", "FD 00 02 32 11"}, {}},
    };
    for (const Case& c : cases) {
        // The two runs share arguments and input and differ only in where the frames go. The
        // printed lines are turned back into bytes, so the comparison is of frames and not of how
        // they are written.
        const Finished printed = runSay(QStringList{"--print-frame", "hex"} + c.args, c.input);
        const Finished sent =
            runSay(QStringList{"--emulator", "--mute", "--time-scale", kFast} + c.args, c.input);
        ASSERT_EQ(printed.exitCode, 0) << c.name << printed.err.toStdString();
        ASSERT_EQ(sent.exitCode, 0) << c.name << sent.err.toStdString();
        QList<QByteArray> lines;
        for (const QString& line : printed.out.split(u'\n', Qt::SkipEmptyParts))
            lines << QByteArray::fromHex(line.toLatin1());
        // Two empty lists would be equal as well; this keeps a run that printed nothing from
        // passing.
        EXPECT_FALSE(lines.isEmpty()) << c.name;
        EXPECT_EQ(lines, sentFrames(sent.out)) << c.name << printed.out.toStdString();
    }
    // A frame repeated is printed once: its repeats are of the sending.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("# repeat 0\n# wait 500\nFD 00 01 21\nFD 00 01 02\n");
    file.close();
    const Finished repeated = runSay({"--print-frame", "hex", "--frames", frames});
    EXPECT_EQ(repeated.exitCode, 0) << repeated.err.toStdString();
    // The whole output is compared: one line for each frame of the file, without the blank that
    // ends a frame's line in the log of a sending run.
    EXPECT_EQ(repeated.out, QStringLiteral("FD 00 01 21\nFD 00 01 02\n"));
}

TEST(SayPrintFrame, CGivesOneNamedArrayAFrame)
{
    // --speed 5 goes out as a frame of its own before the text, with the mark [s5], bytes 5B 73 35
    // 5D. That makes two arrays, numbered from 1, with an empty line between them and none at the
    // end.
    const Finished f = runSay({"--print-frame", "c", "--speed", "5", "-"}, "你好\n");
    ASSERT_EQ(f.exitCode, 0) << f.err.toStdString();
    EXPECT_EQ(f.out,
              QStringLiteral("// 合成（0x01），GBK，9 字节\n"
                             "// \"[s5]\"\n"
                             "static const uint8_t frame_1[] = {0xFD, 0x00, 0x06, 0x01, 0x01, 0x5B, 0x73, "
                             "0x35, 0x5D};\n"
                             "\n"
                             "// 合成（0x01），GBK，9 字节\n"
                             "// \"你好\"\n"
                             "static const uint8_t frame_2[] = {0xFD, 0x00, 0x06, 0x01, 0x01, 0xC4, 0xE3, "
                             "0xBA, 0xC3};\n"));
    EXPECT_TRUE(f.err.isEmpty()) << f.err.toStdString();
}

TEST(SayUsage, ErrorsGiveExitTwoAndOneLineSayingWhat)
{
    struct Case {
        QStringList args;
        const char* said;
    };
    // Positions in a --frame message count from 1 and include blanks. In "FD 0G" the G is
    // character 5. A group that does not divide into bytes is reported at its first character: 4
    // for the 001 in "FD 001 21", and 6 for the bare 0x in "0xFD 0x".
    const Case cases[] = {
        {{"你好"}, "--port DEVICE or --emulator"},
        {{"--emulator", "--port", "/dev/null", "x"}, "cannot be used together"},
        {{"--port", "/dev/null", "--time-scale", "5", "x"}, "--time-scale"},
        {{"--port", "/dev/null", "--mute", "x"}, "--mute applies to the virtual chip only"},
        {{"--port", "/dev/null", "--wav-dir", "/tmp", "x"}, "--wav-dir applies to the virtual chip only"},
        {{"--emulator", "--time-scale", "0", "x"}, "--time-scale"},
        {{"--emulator", "--baud", "1200", "x"}, "--baud"},
        {{"--emulator", "--encoding", "utf8", "x"}, "--encoding"},
        {{"--emulator", "--input-encoding", "latin1", "x"}, "--input-encoding"},
        {{"--emulator", "--volume", "11", "x"}, "--volume"},
        {{"--emulator", "--speed", "-1", "x"}, "--speed"},
        {{"--emulator", "--voice", "Bob", "x"}, "--voice"},
        {{"--emulator", "--cache-store", "16", "x"}, "--cache-store"},
        {{"--emulator", "--cache-play", "0"}, "--cache-play"},
        {{"--emulator", "--cache-play", "2", "x"}, "--cache-play takes no text"},
        {{"--emulator", "--wait", "forever", "x"}, "--wait"},
        {{"--emulator", "--timeout", "0", "x"}, "--timeout"},
        {{"--emulator", "--timeout", "1e300", "x"}, "up to 86400, not '1e300'"},
        {{"--emulator", "--stop", "--pause"}, "cannot be used together"},
        {{"--emulator", "--stop", "x"}, "takes no text"},
        {{"--emulator", "--status", "--volume", "3"}, "cannot be combined"},
        {{"--emulator", "--frame", "FD 0G"},
         "--frame takes hex bytes such as \"FD 00 01 21\", \"0xFD 0x00 0x01 0x21\" or \"FD000121\", not "
         "'FD 0G': character 5 cannot be read"},
        {{"--emulator", "--frame", "FD 001 21"}, "'FD 001 21': character 4 cannot be read"},
        {{"--emulator", "--frame", "0xFD 0x"}, "character 6 cannot be read"},
        {{"--emulator", "--frame", ""}, "at least one byte"},
        {{"--emulator", "--frames", "/no/such/frames.txt"},
         "/no/such/frames.txt cannot be read as a file of frames"},
        {{"--emulator", "--frames", "/dev/null", "x"}, "--frames takes no text"},
        {{"--emulator", "--frames", "/dev/null", "--status"}, "cannot be used together"},
        {{"--emulator", "--frames", "/dev/null"}, "/dev/null cannot be read as a file of frames"},
        {{"--emulator", "-", "-"}, "only once"},
        {{"--emulator", "--no-such-option"}, "no-such-option"},
        {{"--emulator", "--volume"}, "volume"},
        {{"--print-frame", "c", "--port", "/dev/null", "x"}, "--print-frame sends nothing: no --port"},
        {{"--print-frame", "hex", "--emulator", "x"}, "--print-frame sends nothing: no --emulator"},
        {{"--print-frame", "hex", "--mute", "x"}, "--print-frame sends nothing: no --mute"},
        {{"--print-frame", "rust", "x"}, "--print-frame takes c or hex, not 'rust'"},
    };
    for (const Case& c : cases) {
        const Finished f = runSay(c.args);
        const std::string name = c.args.join(' ').toStdString();
        EXPECT_EQ(f.exitCode, 2) << name;
        EXPECT_EQ(stderrLines(f), 1) << name << f.err.toStdString();
        EXPECT_TRUE(f.err.startsWith(QStringLiteral("tqx-say: "))) << name;
        EXPECT_TRUE(f.err.contains(QString::fromUtf8(c.said))) << name << f.err.toStdString();
        // The command line is refused before anything is printed, so a script that reads standard
        // output does not get half a result.
        EXPECT_TRUE(f.out.isEmpty()) << name;
    }
}

TEST(SayPort, ADeviceThatGoesAwayGivesExitThree)
{
    // The frames still to go never reach the line: a failure of the port, not of the chip.
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Say say({"--port", pty.path(), "你好"});
    // The frame is read in full before the far end closes, so the device is lost while tqx-say
    // waits for the reply, not while it opens the port.
    ASSERT_EQ(pty.readExactly(9, kBoundMs).size(), 9);
    pty.closeMaster();
    const Finished f = say.finish();
    EXPECT_EQ(f.exitCode, 3) << f.err.toStdString();
    EXPECT_TRUE(f.err.contains(QStringLiteral("the device went away"))) << f.err.toStdString();
    EXPECT_EQ(stderrLines(f), 1) << f.err.toStdString();
}

TEST(SayPort, AReplayEndedByTheDeviceSaysHowManyFramesWereNeverSent)
{
    // Five status queries, each answered 41 in the file; the device goes after the third.
    QString log = QStringLiteral("导出数据\r\n");
    // Each record has the three lines of an exported log: the byte count, the frame and the
    // recorded reply, with CR LF between them. The log is written in GBK below.
    for (int i = 0; i < 5; ++i)
        log += QStringLiteral("发出一帧，字节数 4\r\n----> FD 00 01 21 \r\n<---- 返回：41  接收成功\r\n");
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("LOG.txt"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text::toGbk(log));
    out.close();
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Say say({"--replay", file, "--port", pty.path(), "--settle", "0"});
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(pty.readExactly(4, kBoundMs).size(), 4);
        pty.write("A");
    }
    // The third frame is taken but not answered. It still counts as sent, so 5 - 3 = 2 remain for
    // the message.
    ASSERT_EQ(pty.readExactly(4, kBoundMs).size(), 4);
    pty.closeMaster();
    const Finished f = say.finish();
    EXPECT_EQ(f.exitCode, 3) << f.err.toStdString();
    EXPECT_TRUE(f.err.contains(QStringLiteral("the device went away"))) << f.err.toStdString();
    EXPECT_TRUE(f.err.contains(QStringLiteral("2 of the 5 frames to send were never sent")))
        << f.err.toStdString();
}

TEST(SayUsage, AMissingDeviceGivesExitThree)
{
    // A port that does not open gives the same status as one lost in the middle of a run, apart
    // from the 2 of a wrong command line.
    const Finished f = runSay({"--port", "/nonexistent/ttyTQX", "你好"});
    EXPECT_EQ(f.exitCode, 3);
    EXPECT_TRUE(f.err.contains(QStringLiteral("cannot open /nonexistent/ttyTQX"))) << f.err.toStdString();
    EXPECT_TRUE(f.out.isEmpty());
}

TEST(SayPort, ABareNameIsAFileOfTheCurrentFolderOrADevice)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link(pty.path(), QDir(dir.path()).filePath(QStringLiteral("chiplink"))));
    // A link whose target does not exist: the name is there in the folder, yet opening it fails.
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/nonexistent"), QDir(dir.path()).filePath(QStringLiteral("gone"))));
    const QString before = QDir::currentPath();
    // The child inherits this folder, which makes "chiplink" a relative name. From here to the
    // restoring line at the end only EXPECT_ is used: an ASSERT_ that returned early would leave
    // the later tests in a folder that has been deleted.
    ASSERT_TRUE(QDir::setCurrent(dir.path())); // tqx-say starts in it
    {
        Say say({"--port", "chiplink", "--wait", "accepted", "你好"});
        EXPECT_EQ(pty.readExactly(9, kBoundMs).size(), 9);
        pty.write("A");
        const Finished f = say.finish();
        EXPECT_EQ(f.exitCode, 0) << f.err.toStdString();
    }
    struct Case {
        const char* name;
        const char* said;
    };
    // The message lists the paths that were tried. A name absent from the current folder is looked
    // for under /dev only; "gone" exists as a link, so both its own path and the one under /dev
    // are named, each with its reason.
    const Case cases[] = {
        {"tqx-no-such-port", "cannot open tqx-no-such-port: tried /dev/tqx-no-such-port (No such file"},
        {"gone", "cannot open gone: tried gone (No such file or directory), /dev/gone (No such file"},
    };
    for (const Case& c : cases) {
        const Finished f = runSay({"--port", c.name, "你好"});
        EXPECT_EQ(f.exitCode, 3) << c.name;
        EXPECT_TRUE(f.err.contains(QString::fromUtf8(c.said))) << f.err.toStdString();
        EXPECT_EQ(stderrLines(f), 1) << f.err.toStdString();
    }
    QDir::setCurrent(before);
}

TEST(SayPort, ADeviceInUseIsRefusedUnderAnyName)
{
    // The console holds the terminal by its own name; tqx-say reaches it through a link.
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    serial::QtSerialLink console;
    ASSERT_TRUE(console.open(pty.path(), 9600, nullptr, nullptr));
    QTemporaryDir dir;
    const QString link = QDir(dir.path()).filePath(QStringLiteral("chiplink"));
    ASSERT_TRUE(QFile::link(pty.path(), link));
    const Finished f = runSay({"--port", link, "你好"});
    EXPECT_EQ(f.exitCode, 3) << f.err.toStdString();
    EXPECT_TRUE(f.err.contains(QStringLiteral("cannot open %1: another program is using it").arg(link)))
        << f.err.toStdString();
    // The refusal must come before any write: bytes from a second program would mix with those of
    // the one holding the line.
    EXPECT_TRUE(pty.drain().isEmpty()) << "nothing reached the held line";
    console.close();
    // Let go, it is tqx-say's.
    Say say({"--port", link, "--wait", "accepted", "你好"});
    EXPECT_EQ(pty.readExactly(9, kBoundMs).size(), 9);
    pty.write("A");
    EXPECT_EQ(say.finish().exitCode, 0);
}

TEST(SayUsage, APortAnotherProgramHoldsIsNamedAsSuch)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    serial::QtSerialLink holder; // another program of the project: it holds the device
    ASSERT_TRUE(holder.open(pty.path(), 9600, nullptr, nullptr));
    // A lock file that an ended program left under this terminal's number, from an earlier
    // terminal of that number, has nothing to do with who holds it now.
    const QString folder = serial::lockFolders().first();
    // The lock file is named after the device without "/dev/", with slashes made into underscores:
    // /dev/pts/5 gives LCK..pts_5.
    const QString lock =
        QDir(folder).filePath(QStringLiteral("LCK..") + pty.path().mid(5).replace(u'/', u'_'));
    // Remembers whether the test itself created the lock file, so that only then is it removed.
    // Where the folder cannot be written, or the file is already there, the test runs without this
    // extra obstacle.
    bool madeLock = false;
    if (QFileInfo(folder).isWritable() && !QFileInfo::exists(lock)) {
        QProcess ended;
        // Running a program to its end yields a process number that was real and now belongs to an
        // ended process, which is what makes the lock a stale one.
        ended.start(QStringLiteral("true"), {});
        ASSERT_TRUE(ended.waitForStarted(10000));
        const qint64 pid = ended.processId();
        ASSERT_TRUE(ended.waitForFinished(10000));
        QFile file(lock);
        // NewOnly fails if the file has appeared since the check above, so a lock made by another
        // program is not overwritten.
        madeLock = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        file.write(QByteArray::number(pid) + "\ntqx-console\nhost\n");
    }
    const Finished f = runSay({"--port", pty.path(), "你好"});
    if (madeLock)
        QFile::remove(lock);
    EXPECT_EQ(f.exitCode, 3);
    EXPECT_TRUE(f.err.contains(QStringLiteral("another program is using it"))) << f.err.toStdString();
    // The hint about the dialout group belongs to missing permission. It would send the user the
    // wrong way when the port is merely busy.
    EXPECT_FALSE(f.err.contains(QStringLiteral("dialout"))) << f.err.toStdString();
}

} // namespace

namespace {

// tqx-say in the language the user reads: English, as always, unless that is Chinese.
Finished runSayIn(const char* lang, const QStringList& args)
{
    QProcess process;
    // LC_ALL and LC_MESSAGES take precedence over LANG, and a LANGUAGE list would as well. Unless
    // they are removed or emptied, the settings of the machine running the tests would decide the
    // language instead of `lang`.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
    env.insert(QStringLiteral("LANGUAGE"), QString());
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    process.setProcessEnvironment(env);
    // Standard input is neither written nor closed here, so the command line must not read it:
    // such a run would wait until the bound.
    process.start(QStringLiteral(TQX_SAY_PATH), args);
    Finished f;
    // On a run that does not finish, the untouched Finished with exitCode -1 and empty texts goes
    // back, and the caller's comparisons fail.
    if (!process.waitForFinished(kBoundMs))
        return f;
    f.exitCode = process.exitCode();
    f.out = QString::fromUtf8(process.readAllStandardOutput());
    f.err = QString::fromUtf8(process.readAllStandardError());
    return f;
}

TEST(SayLanguage, ChineseWhenTheUserReadsChineseEnglishOtherwise)
{
    const Finished zh = runSayIn("zh_CN.UTF-8", {"--help"});
    EXPECT_EQ(zh.exitCode, 0);
    EXPECT_TRUE(zh.out.contains(QStringLiteral("用法："))) << zh.out.toStdString();
    EXPECT_TRUE(zh.out.contains(QStringLiteral("与虚拟芯片通信，而不是真实芯片。"))) << zh.out.toStdString();
    EXPECT_TRUE(zh.out.contains(QStringLiteral("--emulator"))) << "option names stay as they are";
    const Finished zhError = runSayIn("zh_CN.UTF-8", {"--emulator", "--baud", "5", "x"});
    EXPECT_EQ(zhError.exitCode, 2);
    EXPECT_TRUE(zhError.err.contains(QStringLiteral("--baud 可取 4800, 9600, 57600, 115200，不能是“5”")))
        << zhError.err.toStdString();

    // German stands for a language without a translation: it gets English, as the other two do.
    for (const char* lang : {"C.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"}) {
        const Finished en = runSayIn(lang, {"--help"});
        EXPECT_TRUE(en.out.contains(QStringLiteral("Usage:"))) << lang;
        EXPECT_TRUE(en.out.contains(QStringLiteral("Talk to the virtual chip instead of a real one.")))
            << lang;
    }
}

// Every message in the user's language, also those whose words come from below tqx-say: the
// virtual chip's notices (the console's texts, Chinese in the code) in English, a refused file,
// a port that will not open and the clock's option in Chinese.
TEST(SayLanguage, EveryMessageIsInTheUsersLanguage)
{
    QTemporaryDir dir;
    const QString notAFolder = QDir(dir.path()).filePath(QStringLiteral("file"));
    // Leaves an empty file under the name later given as the WAV folder, so no file can be created
    // inside it.
    QFile(notAFolder).open(QIODevice::WriteOnly);
    const QString damaged = QDir(dir.path()).filePath(QStringLiteral("LOG.txt"));
    QFile log(damaged);
    log.open(QIODevice::WriteOnly);
    log.write(QStringLiteral(
                  "发出一帧，字节数 5\r\n----> FD 00 01 02 \r\n发出一帧，字节数 4\r\n----> FD 00 01 02 \r\n")
                  .toUtf8());
    log.close();
    // Used in three of the cases, so the same failure is seen in Chinese and in both English
    // locales.
    const QStringList wavToAFile{"--emulator", "--mute",   "--time-scale", "50",
                                 "--wav-dir",  notAFolder, "你好"};
    struct Case {
        const char* lang;
        QStringList args;
        int exitCode;
        const char* said;    // on standard error
        const char* notSaid; // nor anything of the other language's wording
    };
    const Case cases[] = {
        {"zh_CN.UTF-8",
         {"--emulator", "--replay", "/dev/zero"},
         2,
         "/dev/zero 是设备，不是 LOG.txt",
         "device"},
        {"zh_CN.UTF-8",
         {"--emulator", "--time-scale", "x", "你好"},
         2,
         "--time-scale 可取 0.01 到 10000 的数，不能是“x”",
         "takes"},
        {"zh_CN.UTF-8",
         {"--port", "tqx-no-such-port", "你好"},
         3,
         "无法打开 tqx-no-such-port：试过 /dev/tqx-no-such-port (",
         "cannot open"},
        {"zh_CN.UTF-8", wavToAFile, 1, "WAV文件未能完整写出", "WAV file"},
        {"zh_CN.UTF-8", {"--emulator", "--voice", "Bob", "x"}, 2, "--voice 可取 Mirin (3), ", "takes"},
        {"zh_CN.UTF-8",
         {"--emulator", "--wait", "forever", "x"},
         2,
         "--wait 可取 accepted 或 idle，不能是“forever”",
         "takes"},
        {"zh_CN.UTF-8",
         {"--emulator", "--replay", damaged, "--block", "0"},
         2,
         "--block 可取从 1 起的块号，不能是“0”",
         "takes"},
        {"zh_CN.UTF-8",
         {"--emulator", "--frame", "FD 0G"},
         2,
         "--frame 可取16进制字节，如“FD 00 01 21”、“0xFD 0x00 0x01 0x21”或“FD000121”，不能是“FD 0G”：第 5 "
         "个字符无法识别",
         "takes"},
        {"zh_CN.UTF-8",
         {"--emulator", "--time-scale", "50", "--summary", "你好"},
         0,
         "tqx-say: 1 帧：1 帧被接收，0 帧被拒绝，0 帧无应答；芯片时间（--time-scale 50）接收时间中位数 ",
         "accepted"},
        {"zh_CN.UTF-8",
         {"--emulator", "--time-scale", "50", "--replay", damaged},
         1,
         "tqx-say: 第 2 行：已跳过第 1 块的第 1 条记录：",
         "skipped"},
        {"C.UTF-8",
         {"--emulator", "--time-scale", "50", "--summary", "你好"},
         0,
         "tqx-say: 1 frame: 1 accepted, 0 refused, 0 unanswered; in chip time (--time-scale 50) acceptance "
         "median ",
         "帧"},
        {"C.UTF-8", wavToAFile, 1, "tqx-say: A WAV file was not written whole\n", "WAV文件"},
        {"en_US.UTF-8", wavToAFile, 1, "tqx-say: A WAV file was not written whole\n", "WAV文件"},
    };
    for (const Case& c : cases) {
        const Finished f = runSayIn(c.lang, c.args);
        const std::string name = std::string(c.lang) + " " + c.args.join(u' ').toStdString();
        EXPECT_EQ(f.exitCode, c.exitCode) << name << f.err.toStdString();
        EXPECT_TRUE(f.err.contains(QString::fromUtf8(c.said))) << name << f.err.toStdString();
        // Finding the expected sentence is not enough: a message put together from parts could
        // still carry words of the other language, and `notSaid` is a word that would give them
        // away.
        EXPECT_FALSE(f.err.contains(QString::fromUtf8(c.notSaid))) << name << f.err.toStdString();
    }
}

TEST(SayLanguage, APortAnotherProgramHoldsIsNamedAsSuchInChinese)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    serial::QtSerialLink holder; // another program of the project: it holds the device
    ASSERT_TRUE(holder.open(pty.path(), 9600, nullptr, nullptr));
    const Finished f = runSayIn("zh_CN.UTF-8", {"--port", pty.path(), "你好"});
    EXPECT_EQ(f.exitCode, 3);
    EXPECT_TRUE(f.err.contains(QStringLiteral("无法打开 %1：另一个程序正在使用它").arg(pty.path())))
        << f.err.toStdString();
}

} // namespace
