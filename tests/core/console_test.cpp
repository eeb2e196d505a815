// The controller against in-memory controls and an in-memory serial link.

#include "core/console_controller.h"
#include "serial/port_map.h"
#include "serial/stale_lock.h"
#include "support/console_fixture.h"
#include "support/held_step_timer.h"
#include "support/hex_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using testing_support::ConsoleFixture;

namespace {

// Builds the text the log must gain for one frame: the line with the byte count, then the bytes.
// "FD 00 01 02" gives a count of 4 and "----> FD 00 01 02 " with a space after the last byte too,
// before the line break.
QString record(const char* hexBytes, const QString& prefix = QString())
{
    const QByteArray bytes = support::fromHex(hexBytes);
    QString line;
    // The cast to quint8 keeps bytes from 0x80 up from turning negative. toUpper applies to the
    // number alone, so the prefix stays "0x" in front of "FD".
    for (char b : bytes)
        line += prefix + QStringLiteral("%1 ").arg(quint8(b), 2, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("发出一帧，字节数 %1\r\n----> %2\r\n").arg(bytes.size()).arg(line);
}

// Opening the port writes no log line and shows no message; the status bar alone tells of it.
TEST(StartUp, Com1OpensAt9600AndSynthesisSendsGbk)
{
    ConsoleFixture f;
    f.load();
    EXPECT_TRUE(f.link.isOpen());
    EXPECT_EQ(f.link.device(), f.com1Device());
    EXPECT_EQ(f.link.baudRate(), 9600);
    EXPECT_TRUE(f.w.messages.shown.isEmpty());
    EXPECT_EQ(f.w.status.port, QStringLiteral("COM1 → %1，9600 波特，已打开").arg(f.com1Device()));
    EXPECT_EQ(f.w.status.stats, QStringLiteral("合成将发送 0 个文本字节"));
    EXPECT_TRUE(f.controller().logText().isEmpty());

    f.w.Text3.setText(QStringLiteral("你好"));
    f.controller().Command6_Click();
    // The length 00 06 counts what follows it: 01 01 and the four GBK bytes of the two characters.
    EXPECT_EQ(support::hex(f.takeWritten()), "FD 00 06 01 01 C4 E3 BA C3");
    EXPECT_EQ(f.controller().logText(), record("FD 00 06 01 01 C4 E3 BA C3"));
}

TEST(StartUp, InitialTextFileMissingIsCreatedEmpty)
{
    ConsoleFixture f;
    const QString path = QDir(f.workDir()).filePath(QStringLiteral("初始默认文本.txt"));
    // Makes sure the file found after load was made by load.
    ASSERT_FALSE(QFile::exists(path));
    f.load();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFile(path).size(), 0);
    EXPECT_EQ(f.w.Text3.text(), QString());
}

TEST(StartUp, InitialTextFileIsReadAsGbkWithCrLfLineBreaks)
{
    ConsoleFixture f;
    QFile file(QDir(f.workDir()).filePath(QStringLiteral("初始默认文本.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(support::fromHex("C4 E3 BA C3 0D 0A 41") + "\nB"); // 你好 CR LF A LF B
    file.close();
    f.load();
    // The CR LF stays one line break and the lone LF becomes CR LF, so the text box holds one kind
    // of break.
    EXPECT_EQ(f.w.Text3.text(), QStringLiteral("你好\r\nA\r\nB"));
}

TEST(StartUp, NoPortForCom1GivesOneMessageAndTheWindowStillLogs)
{
    ConsoleFixture f(/*com1Exists=*/false);
    f.load();
    ASSERT_EQ(f.w.messages.shown.size(), 1);
    EXPECT_EQ(f.w.messages.shown[0],
              QStringLiteral("串口不存在或被占用,若电脑没有串口，请使用USB转串口设备"));
    // A frame is logged even with no port to take it; the link must see no write.
    f.controller().Command7_Click();
    EXPECT_EQ(f.controller().logText(), record("FD 00 01 02"));
    EXPECT_TRUE(f.link.writes.isEmpty());
}

// A serial port whose lock file a program that has ended left behind, where this user may not
// remove it: the box is the one of any port taken, and a notice says who left the lock and how
// to clear it.
TEST(StartUp, APortBarredByAStaleLockSaysWhoLeftItAndHowToClearIt)
{
    // The test puts a real file into the first lock folder, so it is skipped where that folder
    // can't be written.
    const QString folder = serial::lockFolders().first();
    if (!QFileInfo(folder).isWritable())
        GTEST_SKIP() << "no lock folder to write in";
    // The process id in the name keeps test runs side by side from sharing a lock file. mid(5)
    // below cuts off "/dev/", leaving "LCK..ttyTQXSTALE" and the id.
    const QString device = QStringLiteral("/dev/ttyTQXSTALE%1").arg(QCoreApplication::applicationPid());
    const QString lock = QDir(folder).filePath(QStringLiteral("LCK..") + device.mid(5));
    QProcess ended; // a process id that no process has now
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted(10000));
    // Must be read while QProcess still has it: once the process has finished, processId gives 0.
    // Waiting for the end also reaps the child, so the id no longer belongs to a process.
    const qint64 pid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(10000));
    QFile file(lock);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three lines: the process id, the program's name and the host.
    file.write(QByteArray::number(pid) + "\ntqx-console\nhost\n");
    file.close();
    ConsoleFixture f(/*com1Exists=*/false);
    // The link is in memory and is told to refuse this device as busy; the notice is what draws on
    // the real lock file.
    f.link.refusing.insert(device, serial::OpenError::Busy);
    serial::PortMap map;
    map.set(1, device);
    f.controller().setPortMap(map);
    f.load();
    // Removed before the checks, so that a failing ASSERT leaves no lock file behind in the
    // system's folder.
    QFile::remove(lock);
    ASSERT_EQ(f.w.messages.shown.size(), 1);
    EXPECT_EQ(f.w.messages.shown[0],
              QStringLiteral("串口不存在或被占用,若电脑没有串口，请使用USB转串口设备"));
    EXPECT_TRUE(f.noticed(QStringLiteral("（PID %1）").arg(pid))) << f.notices().toStdString();
    EXPECT_TRUE(f.noticed(QStringLiteral("sudo rm ") + lock)) << f.notices().toStdString();
}

// One button: its handler, the frame it must send, and whether pressing it also ends a playback
// run that is still waiting to go on.
struct ControlCase {
    void (core::ConsoleController::*handler)();
    const char* bytes;
    bool clearsContinue;
};

TEST(ControlCommands, EachButtonLogsAndWritesItsFrame)
{
    const ControlCase cases[] = {
        {&core::ConsoleController::Command7_Click, "FD 00 01 02", true},
        {&core::ConsoleController::Command8_Click, "FD 00 01 03", false},
        {&core::ConsoleController::Command9_Click, "FD 00 01 04", false},
        {&core::ConsoleController::Command28_Click, "FD 00 01 21", false},
        {&core::ConsoleController::Command5_Click, "FD 00 01 22", false},
        {&core::ConsoleController::Command11_Click, "FD 00 01 FF", false},
        {&core::ConsoleController::Command12_Click, "FD 00 01 58", false},
    };
    // A new fixture for each button, so that the log and the writes hold that button's frame and
    // nothing else.
    for (const ControlCase& c : cases) {
        ConsoleFixture f;
        f.load();
        // Leaves a run pending, so that the check below can tell the one button that ends it,
        // Command7, from the six that don't.
        f.startRun();
        (f.controller().*c.handler)();
        EXPECT_EQ(f.controller().logText(), record(c.bytes)) << c.bytes;
        ASSERT_EQ(f.link.writes.size(), 1) << c.bytes;
        EXPECT_EQ(support::hex(f.link.writes[0]), c.bytes);
        // The index of the last byte, so 3 for these frames of four bytes.
        EXPECT_EQ(f.controller().sender().lastIndex(), 3);
        EXPECT_EQ(f.controller().playback().pending(), !c.clearsContinue) << c.bytes;
        EXPECT_EQ(f.w.Text4.text(), f.controller().logText());
    }
}

// The box is ticked for the first frame and cleared for the second. The record already written
// keeps its prefix, as the log is not formatted anew.
TEST(WorkLog, HexPrefixAppliesToRecordsWrittenAfterTheChange)
{
    ConsoleFixture f;
    f.load();
    f.w.Check5.setChecked(true);
    f.controller().Check5_Click();
    f.controller().Command7_Click();
    f.w.Check5.setChecked(false);
    f.controller().Check5_Click();
    f.controller().Command7_Click();
    EXPECT_EQ(f.controller().logText(), record("FD 00 01 02", "0x") + record("FD 00 01 02"));
    EXPECT_TRUE(f.controller().logText().contains(QStringLiteral("----> 0xFD 0x00 0x01 0x02 \r\n")));
}

TEST(WorkLog, SendFrameDataSendsAsTheButtonDoes)
{
    ConsoleFixture f;
    f.load();
    // 253 is 0xFD, so this is the same frame Command8 sends, and log and link must not show which
    // way it came.
    f.controller().SendFrameData({253, 0, 1, 3});
    EXPECT_EQ(f.controller().sender().lastIndex(), 3);
    f.controller().Command8_Click();
    EXPECT_EQ(f.controller().logText(), record("FD 00 01 03") + record("FD 00 01 03"));
    ASSERT_EQ(f.link.writes.size(), 2);
    EXPECT_EQ(f.link.writes[0], f.link.writes[1]);
    // A byte below 0x10 keeps its leading zero.
    EXPECT_TRUE(f.controller().logText().contains(QStringLiteral(" 01 03 ")));
}

TEST(WorkLog, ClearingButtonsEmptyOnlyTheirBox)
{
    ConsoleFixture f;
    f.load();
    f.w.Text3.setText(QStringLiteral("发送"));
    f.controller().Command7_Click();
    // Kept from before the clearing and checked at the end: had the box been empty all along,
    // clearing it would prove nothing.
    const QString hex = f.w.Text5.text();

    f.controller().Command1_Click();
    EXPECT_EQ(f.w.Text5.text(), QString());
    EXPECT_EQ(f.w.Text3.text(), QStringLiteral("发送"));
    EXPECT_FALSE(f.controller().logText().isEmpty());

    f.controller().Command15_Click();
    EXPECT_EQ(f.w.Text3.text(), QString());
    EXPECT_FALSE(f.controller().logText().isEmpty());

    f.controller().Command2_Click();
    EXPECT_TRUE(f.controller().logText().isEmpty());
    EXPECT_TRUE(f.w.Text4.text().isEmpty());
    EXPECT_FALSE(hex.isEmpty());
}

// Each unload appends one block: the heading, a line break, the log as it stands, and another line
// break. The second run logged nothing, so its block is the heading followed by two line breaks.
TEST(Export, TwoRunsAppendTwoBlocksInCodePage936)
{
    ConsoleFixture first;
    first.load();
    first.controller().Command7_Click();
    first.controller().appendLogLine(QStringLiteral("<---- 返回：41  接收成功"));
    first.controller().Form_Unload();
    EXPECT_FALSE(first.link.isOpen());

    // Shares the first run's working folder, so both runs write to the same LOG.txt.
    ConsoleFixture second(true, first.workDir());
    second.load();
    second.controller().Form_Unload();

    QFile log(QDir(first.workDir()).filePath(QStringLiteral("LOG.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray gbkExport = support::fromHex("B5 BC B3 F6 CA FD BE DD"); // 导出数据
    const QByteArray gbkRecord = support::fromHex("B7 A2 B3 F6 D2 BB D6 A1 A3 AC D7 D6 BD DA CA FD 20") +
                                 "4\r\n----> FD 00 01 02 \r\n";
    // The reply was handed over without a line break; appendLogLine adds it.
    const QByteArray gbkReply = "<---- " + support::fromHex("B7 B5 BB D8 A3 BA") + "41  " +
                                support::fromHex("BD D3 CA D5 B3 C9 B9 A6") + "\r\n";
    EXPECT_EQ(log.readAll(), gbkExport + "\r\n" + gbkRecord + gbkReply + "\r\n" + gbkExport + "\r\n\r\n");
}

TEST(Export, UnwritableLogIsSavedElsewhereAndTheUserIsTold)
{
    ConsoleFixture f;
    // A folder can't be opened as a file for writing, whatever the user's rights, so the export
    // has to turn to the fallback folder.
    ASSERT_TRUE(QDir(f.workDir()).mkdir(QStringLiteral("LOG.txt"))); // a folder where the file belongs
    f.load();
    f.controller().Command7_Click();
    f.controller().Form_Unload();
    ASSERT_EQ(f.w.messages.shown.size(), 1);
    EXPECT_TRUE(f.w.messages.shown[0].contains(QStringLiteral("LOG.txt")));
    // The name in the fallback folder has something between "LOG-" and ".txt", so it is found by
    // pattern. Exactly one file must be there.
    const QStringList saved = QDir(f.fallbackDir()).entryList({QStringLiteral("LOG-*.txt")}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    QFile file(QDir(f.fallbackDir()).filePath(saved[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("----> FD 00 01 02 \r\n"));
}

TEST(SerialPort, ChoosingTheOpenPortAgainReopensItWithoutAMessage)
{
    ConsoleFixture f;
    f.load();
    f.startRun();
    f.controller().Combo1_Click();
    EXPECT_TRUE(f.link.isOpen());
    // One open from load and one from choosing the port again. The pending run does not outlive
    // the reopening.
    EXPECT_EQ(f.link.opens, 2);
    EXPECT_FALSE(f.controller().playback().pending());
    EXPECT_TRUE(f.w.messages.shown.isEmpty());
}

TEST(SerialPort, ChoosingAMissingPortShowsTheMessageAndFramesGoNowhere)
{
    ConsoleFixture f;
    f.load();
    // The list counts from 0 and the ports from 1, so index 4 is COM5, which the fixture has no
    // device for.
    f.w.Combo1.setCurrentIndex(4);
    f.controller().Combo1_Click();
    EXPECT_EQ(f.controller().serialPort().comNumber(), 5);
    EXPECT_EQ(f.w.messages.shown.size(), 1);
    EXPECT_FALSE(f.link.isOpen());
    f.controller().Command7_Click();
    EXPECT_TRUE(f.link.writes.isEmpty());
    EXPECT_TRUE(f.controller().logText().endsWith(record("FD 00 01 02")));
}

TEST(SerialPort, LineSpeedChangesWithoutReopeningAndSendsNothing)
{
    ConsoleFixture f;
    f.load();
    f.w.Combo2.setCurrentIndex(3);
    f.controller().Combo2_Click();
    EXPECT_EQ(f.link.baudRate(), 115200);
    // Still the one open from load: the new speed is set on the open port.
    EXPECT_EQ(f.link.opens, 1);
    EXPECT_TRUE(f.link.writes.isEmpty());
    EXPECT_TRUE(f.controller().logText().isEmpty());
}

TEST(SerialPort, AVanishedDeviceIsToldOnceAndReopenedWhenItReturns)
{
    auto held = std::make_unique<testing_support::HeldStepTimer>();
    // Taken before the timer is moved away. Moving a unique_ptr leaves the object where it is, so
    // the reference holds as long as the timer's new owner lives.
    testing_support::HeldStepTimer& watch = *held;
    core::ConsoleClocks clocks;
    clocks.serialWatch = std::move(held);
    // COM1 stands for a USB adapter with a serial number.
    clocks.identify = [](const QString&) {
        return serial::DeviceIdentity{true, 0x0403, 0x6001, "A1B2", "1-2"};
    };
    ConsoleFixture f(std::move(clocks));
    f.load();
    f.link.vanish();
    f.link.vanish(); // a second report of the same loss changes nothing
    EXPECT_TRUE(f.controller().serialPort().lost());
    EXPECT_EQ(f.controller().logText().count(QStringLiteral("串口设备已断开")), 1);
    EXPECT_TRUE(f.w.status.port.contains(QStringLiteral("断开")));
    EXPECT_TRUE(f.w.messages.shown.isEmpty());

    // The device is there again, but the port stays lost until the watch looks; firing the held
    // timer makes that happen without waiting.
    f.link.devices.insert(f.com1Device());
    ASSERT_TRUE(watch.fire()); // the watch's next look
    EXPECT_TRUE(f.link.isOpen());
    EXPECT_FALSE(f.controller().serialPort().lost());
    EXPECT_EQ(f.controller().logText().count(QStringLiteral("串口设备已恢复")), 1);
}

} // namespace

TEST(SerialPort, AFrameThePortNeverTookIsToldInTheStatusBarNotInTheLog)
{
    // closePort brings about the loss, and %1 in the notice stands for COM1's device path.
    struct Case {
        const char* name;
        std::function<void(ConsoleFixture&)> closePort;
        const char* notice;
    };
    const Case cases[] = {
        {"a device that is not there",
         [](ConsoleFixture& f) {
             // Taking the device away is not enough here: the click closes the port and tries to
             // open it again, and that attempt fails.
             f.link.devices.clear();
             f.controller().Combo1_Click();
         },
         "本帧未发出：串口未打开（%1：No such file or directory）"},
        {"a COM entry with no device",
         [](ConsoleFixture& f) {
             f.w.Combo1.setCurrentIndex(4);
             f.controller().Combo1_Click();
         },
         "本帧未发出：串口未打开（COM5 无对应设备）"},
        {"the device went away", [](ConsoleFixture& f) { f.link.vanish(); },
         "本帧未发出：串口未打开（设备已断开：device removed）"},
    };
    for (const Case& c : cases) {
        ConsoleFixture f;
        f.load();
        f.w.Text3.setText(QStringLiteral("你好"));
        f.controller().Command6_Click(); // the port is open: nothing to tell
        EXPECT_TRUE(f.w.status.notices.isEmpty()) << c.name;
        c.closePort(f);
        // Taken after the port was closed, as closing may itself add a line, such as the one for a
        // vanished device.
        const QString logBefore = f.controller().logText();
        // Forgets the frame the open port took, so the link's list must stay empty from here on.
        f.link.writes.clear();
        f.controller().Command6_Click();
        f.controller().Command28_Click();
        EXPECT_TRUE(f.link.writes.isEmpty()) << c.name;
        // replace leaves a notice without %1 as it is, which the COM5 case needs.
        const QString expected = QString::fromUtf8(c.notice).replace(QStringLiteral("%1"), f.com1Device());
        // Two frames, two notices: the reason is told again for the second frame, not once per
        // closed port.
        EXPECT_EQ(f.w.status.notices, QStringList({expected, expected})) << c.name;
        // The log keeps its records and gains no line of its own for the closed port.
        EXPECT_EQ(f.controller().logText(),
                  logBefore + QStringLiteral("发出一帧，字节数 9\r\n----> FD 00 06 01 01 C4 E3 BA C3 \r\n") +
                      record("FD 00 01 21"))
            << c.name;
    }
}

namespace {

// The log's lines without their stamps, and the stamps (without the brackets), line by line.
struct Stamped {
    // The two lists run side by side: times[i] belongs to lines[i] and is empty for a line without
    // a stamp.
    QStringList lines;
    QStringList times;
};
// Splits at CR LF and drops empty pieces, so the break at the end of the log gives no extra entry
// and indexes count real lines.
Stamped unstamped(const QString& log)
{
    // The outer group captures the time without its brackets, while the whole match includes the
    // brackets and the space after them. So times gets the bare time and lines begins at the text.
    static const QRegularExpression stamp(
        QStringLiteral("^\\[(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3})\\] "));
    Stamped out;
    for (const QString& line : log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch hit = stamp.match(line);
        out.times << (hit.hasMatch() ? hit.captured(1) : QString());
        out.lines << line.mid(hit.hasMatch() ? hit.capturedLength() : 0);
    }
    return out;
}

} // namespace

// With 显示时间 ticked, a frame the closed port never took has a line after its record with the
// reason the status bar gives, in Chinese with the record's words for the system's reason; with
// it cleared the log stays as it was (SerialPort.AFrameThePortNeverTookIsToldInTheStatusBarNotInTheLog).
TEST(TimedRecord, AFrameThePortNeverTookHasTheStatusBarsReasonAfterItsRecord)
{
    // line is the log's wording, in full-width brackets. It differs from the status bar's notice
    // in the system's reason, given here in Chinese.
    struct Case {
        const char* name;
        std::function<void(ConsoleFixture&)> closePort;
        const char* line;
    };
    const Case cases[] = {
        {"a device that is not there",
         [](ConsoleFixture& f) {
             f.link.devices.clear();
             f.controller().Combo1_Click();
         },
         "（本帧未发出：串口未打开（%1：没有那个文件或目录））"},
        {"a COM entry with no device",
         [](ConsoleFixture& f) {
             f.w.Combo1.setCurrentIndex(4);
             f.controller().Combo1_Click();
         },
         "（本帧未发出：串口未打开（COM5 无对应设备））"},
    };
    for (const Case& c : cases) {
        ConsoleFixture f;
        f.load();
        f.w.Check6.setChecked(true);
        f.controller().Check6_Click();
        c.closePort(f);
        // Lines logged by load or by closing the port are left out of the comparison.
        const qsizetype before = unstamped(f.controller().logText()).lines.size();
        f.controller().Command28_Click();
        f.controller().Command7_Click();
        const Stamped log = unstamped(f.controller().logText());
        const QString expected = QString::fromUtf8(c.line).replace(QStringLiteral("%1"), f.com1Device());
        // Each frame gives three lines: the count, the bytes and the reason. The reason must
        // follow its own frame, not wait until both are logged.
        EXPECT_EQ(log.lines.mid(before),
                  (QStringList{QStringLiteral("发出一帧，字节数 4"), QStringLiteral("----> FD 00 01 21 "),
                               expected, QStringLiteral("发出一帧，字节数 4"),
                               QStringLiteral("----> FD 00 01 02 "), expected}))
            << c.name;
        // before + 2 is the third new line, the reason after the first frame.
        EXPECT_FALSE(log.times[before + 2].isEmpty()) << c.name << ": the line has its time";
        EXPECT_EQ(f.w.status.notices.size(), 2) << c.name;
    }
}

// With 显示时间 ticked, a frame whose second passed without an answer is named by its record's
// time in a line written then, after what came meanwhile (here the 41 that answered the frame
// before it); cleared, the same session leaves the log as it was. A frame recorded before the
// box was ticked has no time to be named by, and a frame given up when the port changed is no
// unanswered frame.
TEST(TimedRecord, AnUnansweredFrameIsNamedByItsTimeOnceItsSecondHasPassed)
{
    // The same session is run with the box ticked and cleared; the last line is all that may
    // differ.
    for (const bool timed : {true, false}) {
        ConsoleFixture f;
        f.load();
        f.w.Check6.setChecked(timed);
        f.controller().Check6_Click();
        f.controller().Command28_Click();
        f.controller().Command7_Click();
        // Two frames are waiting and one 41 arrives. It goes to the older, Command28's, so
        // Command7's is the one left without an answer.
        f.link.deliver(QByteArray("\x41", 1)); // the oldest waiting frame's answer
        // The second passes in real time, and the status bar tells when the frame has been given
        // up. 5000 ms is just the upper limit.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return f.w.status.chip.contains(QStringLiteral("上一帧：无应答")); }, 5000))
            << f.w.status.chip.toStdString();
        const Stamped log = unstamped(f.controller().logText());
        QStringList expected{QStringLiteral("发出一帧，字节数 4"), QStringLiteral("----> FD 00 01 21 "),
                             QStringLiteral("发出一帧，字节数 4"), QStringLiteral("----> FD 00 01 02 "),
                             QStringLiteral("<---- 返回：41  接收成功")};
        if (timed)
            expected << QStringLiteral("（无应答：%1）").arg(log.times[2]);
        EXPECT_EQ(log.lines, expected) << "timed " << timed;
        if (timed) {
            EXPECT_FALSE(log.times[5].isEmpty());
        }
    }

    ConsoleFixture f;
    f.load();
    // Sent while the box is still clear, so its record has no stamp. When its second runs out,
    // after the box was ticked, no line may name it.
    f.controller().Command28_Click(); // no time of its own
    f.w.Check6.setChecked(true);
    f.controller().Check6_Click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return f.w.status.chip.contains(QStringLiteral("上一帧：无应答")); }, 5000));
    f.controller().Command7_Click();
    // Changing the port gives up the frame just sent, which does have a stamp. The wait below
    // outlasts its second to show that no line comes late.
    f.w.Combo1.setCurrentIndex(1); // another port before the second has passed
    f.controller().Combo1_Click();
    // The first frame's deadline has long passed; the second's would be now.
    QTest::qWait(1200);
    EXPECT_FALSE(f.controller().logText().contains(QStringLiteral("无应答")))
        << f.controller().logText().toStdString();
}

// With --emulator the virtual chip's line runs on its clock, and only its line: a frame sent to
// another port waits the real line's time before its answer is due.
TEST(ChipTimeScale, OnlyTheVirtualChipsPortRunsOnItsClock)
{
    QTemporaryDir dir;
    const QString chip = dir.filePath(QStringLiteral("pts-chip"));
    // Opening for writing creates an empty file, so the chip's path exists on disk.
    QFile(chip).open(QIODevice::WriteOnly);
    core::ConsoleClocks clocks;
    // One real second is a thousand on the chip's clock, and chipDevice names the one path this
    // applies to.
    clocks.chipTimeScale = 1000.0;
    clocks.chipDevice = chip;
    ConsoleFixture f(std::move(clocks)); // COM1: a real adapter
    f.link.devices.insert(chip);
    serial::PortMap map;
    map.set(1, f.com1Device());
    // COM1 and COM2 differ only in the device behind them, so a difference in timing comes from
    // the path.
    map.set(2, chip);
    f.controller().setPortMap(map);
    f.load();
    // Sends one frame and returns how long the session reckons it is on the line. The frame just
    // sent is the last in the record, hence size() - 1, and it must have a wireEnd, which is read
    // without a check.
    const auto wire = [&] {
        f.controller().Command28_Click();
        const session::SessionRecord& record = f.controller().session().record();
        const session::Frame sent = record.frame(record.size() - 1);
        return *sent.wireEnd - sent.sent;
    };
    EXPECT_EQ(wire(), session::lineMicros(4, 9600)) << "COM1: a real line";
    f.w.Combo1.setCurrentIndex(1);
    f.controller().Combo1_Click();
    ASSERT_TRUE(f.controller().serialPort().isOpen());
    // The same four bytes at the same speed take a thousandth of the time.
    EXPECT_EQ(wire(), session::lineMicros(4, 9600) / 1000) << "COM2: the virtual chip";
    // Going back shows that the scale is chosen anew with the port and doesn't stick once the chip
    // has been used.
    f.w.Combo1.setCurrentIndex(0);
    f.controller().Combo1_Click();
    EXPECT_EQ(wire(), session::lineMicros(4, 9600)) << "back on the real line";
}
