// The controller with the real QSerialPort on pseudo terminals: what reaches the other end,
// replies read as one burst (also at line pace), floods, and a device that vanishes and comes
// back.

#include "core/console_controller.h"
#include "serial/device_identity.h"
#include "serial/line_settings.h"
#include "serial/qt_serial_link.h"
#include "support/hex_text.h"
#include "support/memory_views.h"
#include "support/no_hid_backend.h"
#include "support/pty_pair.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <time.h>

// Failure messages show texts as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using testing_support::PtyPair;
namespace {

// COM1 is a symbolic link to a pseudo terminal, so that a device can vanish and come back under
// the same name, as a USB adapter does.
class SerialConsole {
public:
    explicit SerialConsole(core::ConsoleClocks clocks = {})
    {
        m_link = QDir(dir.path()).filePath(QStringLiteral("ttyCOM1"));
        attach(*pty);
        core::ConsolePaths paths{dir.path(), QCoreApplication::applicationDirPath(), dir.path()};
        controller =
            std::make_unique<core::ConsoleController>(w.views(), link, hid, paths, std::move(clocks));
        serial::PortMap map;
        map.set(1, m_link);
        controller->setPortMap(map);
    }
    void attach(const PtyPair& p)
    {
        QFile::remove(m_link);
        QFile::link(p.path(), m_link);
    }
    void detach() { QFile::remove(m_link); }

    QTemporaryDir dir;
    std::unique_ptr<PtyPair> pty = std::make_unique<PtyPair>();
    view::MemoryWindow w;
    serial::QtSerialLink link;
    testing_support::NoHidBackend hid;
    std::unique_ptr<core::ConsoleController> controller;

private:
    QString m_link;
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Writes the bytes to the pseudo terminal one at a time, one character time (10 bits) apart, as
// a chip's UART sends them. Deadlines are absolute, so a late wake-up does not add up; returns
// the longest interval that actually passed between two bytes, in microseconds.
qint64 writeAtLinePace(int master, const QByteArray& bytes, int baud, const std::atomic<bool>* stop = nullptr)
{
    const qint64 characterNs = 10'000'000'000LL / baud;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    qint64 longest = 0;
    timespec last = next;
    for (qsizetype i = 0; (stop ? !stop->load() : i < bytes.size()); ++i) {
        const char byte = bytes[i % bytes.size()];
        (void)!::write(master, &byte, 1);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (i > 0)
            longest = std::max<qint64>(
                longest, ((now.tv_sec - last.tv_sec) * 1'000'000'000LL + now.tv_nsec - last.tv_nsec) / 1000);
        last = now;
        const qint64 ns = next.tv_nsec + characterNs;
        next.tv_sec += time_t(ns / 1'000'000'000);
        next.tv_nsec = long(ns % 1'000'000'000);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    return longest;
}

void chooseLineSpeed(SerialConsole& s, int baud)
{
    for (int i = 0; i < int(serial::kLineSpeeds.size()); ++i)
        if (serial::kLineSpeeds[i].baudRate == baud)
            s.w.Combo2.setCurrentIndex(i);
    s.controller->Combo2_Click();
    ASSERT_EQ(s.link.baudRate(), baud);
}

TEST(SerialEndToEnd, AVersionTextSentAtLinePaceIsOneLine)
{
    const QString whole = QStringLiteral("<---- 返回：58  软件版本号：SV1.0.23\r\n");
    for (const int baud : {4800, 9600, 57600, 115200}) {
        SerialConsole s;
        s.controller->Form_Load();
        chooseLineSpeed(s, baud);
        int paced = 0;
        for (int attempt = 0; paced < 10 && attempt < 40; ++attempt) {
            s.controller->Command2_Click();
            std::atomic<bool> done{false};
            qint64 longest = 0;
            std::thread chip([&] {
                longest = writeAtLinePace(s.pty->master(), "SV1.0.23", baud);
                done = true;
            });
            const bool logged =
                QTest::qWaitFor([&] { return done && s.controller->logText().contains("\r\n"); }, 3000);
            chip.join();
            ASSERT_TRUE(logged) << baud << " baud";
            QTest::qWait(20); // a cut-off rest would show up as a second burst
            // A writer that the machine held up longer than the quiet gap did not send at line
            // pace; such a try says nothing and is repeated.
            if (longest >= serial::burstGapMicros(baud))
                continue;
            ++paced;
            EXPECT_EQ(s.controller->logText(), whole)
                << baud << " baud, longest interval " << longest << " us";
        }
        EXPECT_EQ(paced, 10) << baud << " baud: the machine was too busy to send at line pace";
    }
}

TEST(SerialEndToEnd, AChipThatNeverFallsQuietStillGetsItsLines)
{
    SerialConsole s;
    s.controller->Form_Load();
    chooseLineSpeed(s, 115200);
    std::atomic<bool> stop{false};
    std::thread chip([&] { writeAtLinePace(s.pty->master(), "A", 115200, &stop); });
    // Every burst logs its first two bytes; bursts end by the cap while the chip talks on.
    const bool twoBursts =
        QTest::qWaitFor([&] { return s.controller->logText().count(QStringLiteral("接收成功")) >= 4; }, 3000);
    stop = true;
    chip.join();
    EXPECT_TRUE(twoBursts);
}

TEST(SerialEndToEnd, RepliesFarApartStayTwoBursts)
{
    SerialConsole s;
    s.controller->Form_Load();
    s.pty->write("S");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.controller->logText().contains(QStringLiteral("\r\n")); }));
    s.pty->write("S1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.controller->logText().count(QStringLiteral("\r\n")) >= 2; }));
    QTest::qWait(50);
    EXPECT_EQ(s.controller->logText(),
              QStringLiteral("<---- 返回：58  软件版本号：S\r\n<---- 返回：58  软件版本号：S1\r\n"));
}

// Writes up to `total` bytes of `byte` into the pseudo terminal as fast as it takes them, running
// the console's event loop meanwhile; stops early when the line has taken nothing for a while
// (the console reads no more). Returns the bytes the line took.
qint64 flood(SerialConsole& s, char byte, qint64 total)
{
    const QByteArray chunk(4096, byte);
    qint64 written = 0;
    int idleRounds = 0;
    while (written < total && idleRounds < 50) {
        const ssize_t n = ::write(s.pty->master(), chunk.constData(),
                                  size_t(std::min<qint64>(chunk.size(), total - written)));
        if (n > 0) {
            written += n;
            idleRounds = 0;
        } else {
            ++idleRounds;
            QTest::qWait(2); // a window in which nothing may be taken
        }
        QCoreApplication::processEvents();
    }
    return written;
}

TEST(SerialFloods, UnreadRepliesStayBoundedWhileInterpretationIsOff)
{
    SerialConsole s;
    s.controller->Form_Load();
    s.w.Check1.setChecked(false);
    s.controller->Check1_Click();
    // 64 MB offered: the port keeps at most its read buffer, the line holds a little more, and
    // the rest is never taken.
    const qint64 taken = flood(s, '\0', 64 << 20);
    EXPECT_LE(s.link.bytesAvailable(), serial::kReadBufferBytes);
    EXPECT_LT(taken, 4 << 20);
    EXPECT_TRUE(s.controller->logText().isEmpty());

    // Ticked again: what waited is read (NUL bytes log nothing), and replies are read again.
    s.w.Check1.setChecked(true);
    s.controller->Check1_Click();
    // Until the line holds nothing more either: a reply written while NUL bytes still wait in the
    // system would come as a later byte of their burst, which is not read as a reply.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return s.link.bytesAvailable() == 0 && s.link.bytesWaitingInSystem() == 0; }, 5000));
    s.pty->write("O");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.controller->logText().isEmpty(); }));
    EXPECT_EQ(s.controller->logText(), QStringLiteral("<---- 返回：4F  芯片空闲\r\n"));
}

TEST(SerialFloods, AFloodOfVersionCodesMakesShortLines)
{
    SerialConsole s;
    s.controller->Form_Load();
    const qint64 taken = flood(s, 'S', 4 << 20);
    EXPECT_EQ(taken, 4 << 20); // with the replies read, the console takes all
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.link.bytesAvailable() == 0; }, 5000));
    QTest::qWait(50);
    const QStringList lines = s.controller->logText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    const QString head = QStringLiteral("<---- 返回：58  软件版本号：") + QString(64, QLatin1Char('S'));
    for (const QString& line : lines) {
        ASSERT_TRUE(line.startsWith(head)) << line.left(200).toStdString();
        // The rest is at most "…（共1024字节）".
        ASSERT_LE(line.size(), head.size() + 12) << line.left(200).toStdString();
    }
}

TEST(SerialEndToEnd, FramesReachTheOtherEndAndRepliesAreLogged)
{
    SerialConsole s;
    ASSERT_TRUE(s.pty->ok());
    s.controller->Form_Load();
    ASSERT_TRUE(s.link.isOpen());
    s.w.Text3.setText(QStringLiteral("你好"));
    s.controller->Command6_Click();
    EXPECT_EQ(s.pty->readExactly(9), support::fromHex("FD 00 06 01 01 C4 E3 BA C3"));
    s.pty->write("AO");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return s.controller->logText().contains(QStringLiteral("芯片空闲")); }));
    EXPECT_TRUE(s.controller->logText().endsWith(
        QStringLiteral("<---- 返回：41  接收成功\r\n<---- 返回：4F  芯片空闲\r\n")));
}

TEST(SerialEndToEnd, ABurstSplitAcrossTwoWritesAt4800BaudIsReadTogether)
{
    SerialConsole s;
    s.controller->Form_Load();
    s.w.Combo2.setCurrentIndex(0);
    s.controller->Combo2_Click();
    ASSERT_EQ(s.pty->speed(), speed_t(B4800));
    // The version text arrives in two pieces two milliseconds apart, inside one gathering.
    int inTime = 0;
    for (int attempt = 0; inTime < 3 && attempt < 20; ++attempt) {
        s.controller->Command2_Click();
        QElapsedTimer t;
        s.pty->write("S");
        t.start();
        QTest::qWait(2);
        const qint64 interval = t.nsecsElapsed() / 1000;
        s.pty->write("V1.0");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return s.controller->logText().contains(QStringLiteral("V1.0")); }));
        QTest::qWait(50);
        // A second piece that the machine held up longer than the quiet gap was not sent inside
        // one gathering; such a try says nothing and is repeated.
        if (interval >= serial::burstGapMicros(4800))
            continue;
        ++inTime;
        EXPECT_EQ(s.controller->logText(), QStringLiteral("<---- 返回：58  软件版本号：SV1.0\r\n"))
            << "pieces " << interval << " us apart";
    }
    EXPECT_EQ(inTime, 3) << "the machine was too busy to write the pieces in time";
}

TEST(SerialEndToEnd, RepliesStayUnreadWhileInterpretationIsOff)
{
    SerialConsole s;
    s.controller->Form_Load();
    s.w.Check1.setChecked(false);
    s.controller->Check1_Click();
    s.pty->write("A");
    QTest::qWait(100);
    EXPECT_TRUE(s.controller->logText().isEmpty());
    s.w.Check1.setChecked(true);
    s.controller->Check1_Click();
    s.pty->write("O");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.controller->logText().isEmpty(); }));
    QTest::qWait(50);
    // Both bytes are read by the next burst.
    EXPECT_EQ(s.controller->logText(),
              QStringLiteral("<---- 返回：41  接收成功\r\n<---- 返回：4F  芯片空闲\r\n"));
}

TEST(SerialEndToEnd, ChoosingTheOpenPortAgainReopensIt)
{
    SerialConsole s;
    s.controller->Form_Load();
    s.controller->Combo1_Click();
    EXPECT_TRUE(s.link.isOpen());
    EXPECT_TRUE(s.w.messages.shown.isEmpty());
    s.controller->Command7_Click();
    EXPECT_EQ(s.pty->readExactly(4), support::fromHex("FD 00 01 02"));
}

TEST(SerialFaults, AVanishedDeviceIsClosedOnceToldOnceAndLeavesTheConsoleIdle)
{
    SerialConsole s;
    s.controller->Form_Load();
    s.pty->closeMaster();
    s.detach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.controller->serialPort().lost(); }));
    const double cpuBefore = cpuSeconds();
    QTest::qWait(1000);
    const double cpuUsed = cpuSeconds() - cpuBefore;
    EXPECT_FALSE(s.link.isOpen());
    EXPECT_EQ(s.controller->logText().count(QStringLiteral("串口设备已断开")), 1);
    EXPECT_TRUE(s.w.status.port.contains(QStringLiteral("断开")));
    EXPECT_TRUE(s.w.messages.shown.isEmpty());
    // Idle: far below a busy loop's full second of processor time.
    EXPECT_LT(cpuUsed, 0.3);
    // Frames are still recorded, and go nowhere.
    s.controller->Command7_Click();
    EXPECT_TRUE(s.controller->logText().endsWith(QStringLiteral("----> FD 00 01 02 \r\n")));
}

TEST(SerialFaults, VanishingWhileALargeFrameIsWrittenIsHandledOnce)
{
    SerialConsole s;
    s.controller->Form_Load();
    s.w.Text3.setText(QString(4091, QLatin1Char('a')));
    s.controller->Command6_Click();
    s.pty->closeMaster();
    s.detach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.controller->serialPort().lost(); }));
    QTest::qWait(300);
    EXPECT_EQ(s.controller->logText().count(QStringLiteral("串口设备已断开")), 1);
    EXPECT_EQ(s.controller->logText().count(QStringLiteral("发出一帧，字节数 4096")), 1);
}

TEST(SerialFaults, TheSameAdapterComingBackIsReopenedAnotherIsNot)
{
    // The pseudo terminals stand in for a USB adapter, whose identity a test cannot have: the
    // adapter under COM1's name now has this serial number.
    QString plugged = QStringLiteral("A1B2");
    core::ConsoleClocks clocks;
    clocks.identify = [&](const QString&) {
        return serial::DeviceIdentity{true, 0x0403, 0x6001, plugged, QStringLiteral("1-2")};
    };
    SerialConsole s(std::move(clocks));
    s.controller->Form_Load();
    s.pty->closeMaster();
    s.detach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.controller->serialPort().lost(); }));
    EXPECT_TRUE(s.w.status.port.contains(QStringLiteral("等待重新连接")));

    // Another adapter of the same kind under the name: left alone.
    plugged = QStringLiteral("C3D4");
    auto other = std::make_unique<PtyPair>();
    s.attach(*other);
    QTest::qWait(1500); // the watch looks about once a second
    EXPECT_FALSE(s.link.isOpen());

    // The lost one plugged in again under the same name: the watch reopens it by itself.
    plugged = QStringLiteral("A1B2");
    auto back = std::make_unique<PtyPair>();
    s.attach(*back);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.link.isOpen(); }, 4000));
    EXPECT_EQ(s.controller->logText().count(QStringLiteral("串口设备已恢复")), 1);
    s.controller->Command8_Click();
    EXPECT_EQ(back->readExactly(4), support::fromHex("FD 00 01 03"));

    // Choosing the port again also reopens it, on the same device.
    s.controller->Combo1_Click();
    ASSERT_TRUE(s.link.isOpen());
    s.controller->Command9_Click();
    EXPECT_EQ(back->readExactly(4), support::fromHex("FD 00 01 04"));
}

TEST(SerialFaults, APseudoTerminalWhoseNameIsReusedIsNotTaken)
{
    SerialConsole s;
    const QString name = s.pty->path(); // COM1 names the terminal itself, as --port COM1=/dev/pts/N does
    serial::PortMap map;
    map.set(1, name);
    s.controller->setPortMap(map);
    s.controller->Form_Load();
    ASSERT_TRUE(s.link.isOpen());
    s.pty->closeMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.controller->serialPort().lost(); }));
    EXPECT_TRUE(s.controller->logText().contains(QStringLiteral("不会自动重新打开；请重新选择端口")));
    EXPECT_TRUE(s.w.status.port.contains(QStringLiteral("请重新选择端口")));

    // Another program gets a terminal of the same name. The system hands out the lowest free
    // number, so it comes round at once unless another program on the machine (the other tests
    // of a parallel run) holds it for a while; then the terminals taken meanwhile are given back
    // and the name is asked for again.
    std::unique_ptr<PtyPair> got;
    QElapsedTimer asking;
    asking.start();
    while (!got && asking.elapsed() < 10000) {
        std::vector<std::unique_ptr<PtyPair>> taken;
        while (taken.size() < 64 && (taken.empty() || (taken.back()->ok() && taken.back()->path() != name)))
            taken.push_back(std::make_unique<PtyPair>());
        if (taken.back()->ok() && taken.back()->path() == name)
            got = std::move(taken.back());
        else
            QTest::qWait(20);
    }
    if (!got)
        GTEST_SKIP() << name.toStdString() << " was not handed out again within 10 s";
    PtyPair& reused = *got;
    const speed_t speedBefore = reused.speed();
    QTest::qWait(1500); // the watch would look about once a second
    EXPECT_FALSE(s.link.isOpen());
    EXPECT_EQ(reused.speed(), speedBefore); // nobody set the other program's terminal
    EXPECT_FALSE(s.controller->logText().contains(QStringLiteral("串口设备已恢复")));

    // The user chooses the port again: then, and only then, it is opened.
    s.controller->Combo1_Click();
    ASSERT_TRUE(s.link.isOpen());
    s.controller->Command7_Click();
    EXPECT_EQ(reused.readExactly(4), support::fromHex("FD 00 01 02"));
}

} // namespace
