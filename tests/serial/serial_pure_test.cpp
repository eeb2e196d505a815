/*
 * Checks the serial code that needs no open port, mostly by running tables of cases through it:
 * reply bytes into display lines, line speed into burst timing, adapter identities into same or
 * not, and device names into numbered ports. Each table row carries its own name or input into the
 * failure message, so one failing row doesn't hide the others. The tests share only the line lead
 * constant. The stale lock test is the one that touches the system, with a short-lived process and
 * lock files in a temporary folder, and it is built only on Unix.
 */
#include "serial/device_identity.h"
#include "serial/line_settings.h"
#include "serial/port_map.h"
#include "serial/reply_interpreter.h"
#include "serial/stale_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

const QString kLead = QStringLiteral("<---- 返回：");

// One burst and the display lines expected from it. The prefix goes straight before the hex code
// in each line, so "0x" turns 45 into 0x45.
struct BurstCase {
    const char* name;
    QByteArray burst;
    QString prefix;
    QStringList lines;
    // Counts produced lines, not bytes: for the bytes 13 4F the unknown 13 yields no line, so the
    // idle line is at 0.
    int idleAt; // index of the idle line, -1 for none
};

// At most two bytes are examined, and each known one yields a line; "AAO" therefore never reports
// idle, as its O comes third. The version line is the exception in that it quotes the whole burst,
// however long.
TEST(ReplyInterpreter, FirstTwoBytesOfABurstInOrder)
{
    // Bursts with unprintable bytes are given an explicit length; without it the one starting with
    // a zero byte would be read as an empty string.
    const BurstCase cases[] = {
        {"single A", "A", "", {kLead + "41  接收成功"}, -1},
        {"A then O", "AO", "", {kLead + "41  接收成功", kLead + "4F  芯片空闲"}, 1},
        {"third byte not examined", "AAO", "", {kLead + "41  接收成功", kLead + "41  接收成功"}, -1},
        {"0x prefix", "E", "0x", {kLead + "0x45  接收失败"}, -1},
        {"unknown codes ignored", QByteArray("\x00\x7F", 2), "", {}, -1},
        {"unknown then idle", QByteArray("\x13O", 2), "", {kLead + "4F  芯片空闲"}, 0},
        {"version with the whole burst", "S1", "0x", {kLead + "0x58  软件版本号：S1"}, -1},
        {"version beyond two characters", "SV1.0", "", {kLead + "58  软件版本号：SV1.0"}, -1},
        {"init and playing", "JN", "", {kLead + "4A  初始化成功回传", kLead + "4E  芯片正在播音"}, -1},
    };
    for (const BurstCase& c : cases) {
        const QList<serial::ReplyLine> lines = serial::interpretBurst(c.burst, c.prefix);
        QStringList texts;
        int idleAt = -1;
        for (int i = 0; i < lines.size(); ++i) {
            texts << lines[i].line;
            if (lines[i].idle)
                idleAt = i;
        }
        EXPECT_EQ(texts, c.lines) << c.name;
        EXPECT_EQ(idleAt, c.idleAt) << c.name;
    }
}

TEST(ReplyInterpreter, EachLineNamesTheByteAndWhatItMeans)
{
    // Checks the structured fields apart from the display text. The code is the raw byte received,
    // so a version reply gives 0x53 here although its display line prints 58, and the "0x" prefix
    // shows up in neither field.
    struct Case {
        QByteArray burst;
        QList<std::uint8_t> codes;
        QStringList meanings;
    };
    const Case cases[] = {
        {"AO", {0x41, 0x4F}, {"接收成功", "芯片空闲"}},
        {"E", {0x45}, {"接收失败"}},
        {"SV1.0", {0x53}, {"软件版本号：SV1.0"}},
    };
    for (const Case& c : cases) {
        QList<std::uint8_t> codes;
        QStringList meanings;
        for (const serial::ReplyLine& line : serial::interpretBurst(c.burst, "0x")) {
            codes << line.code;
            meanings << line.meaning;
        }
        EXPECT_EQ(codes, c.codes) << c.burst.constData();
        EXPECT_EQ(meanings, c.meanings) << c.burst.constData();
    }
}

TEST(ReplyInterpreter, GarbageInTheVersionTextCannotBreakALine)
{
    // The second byte, a carriage return, is examined as well but yields no line, hence one line
    // in all. Control and non-ASCII bytes appear as hex in angle brackets, which keeps the text on
    // a single line.
    const QList<serial::ReplyLine> lines = serial::interpretBurst(QByteArray("S\r\n\xFF", 4), "");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].line, kLead + "58  软件版本号：S<0D><0A><FF>");
}

TEST(ReplyInterpreter, TheVersionLineOfAFloodIsCut)
{
    const QByteArray flood(100'000, 'S');
    const QList<serial::ReplyLine> lines = serial::interpretBurst(flood, "");
    // The first 64 characters are kept, followed by an ellipsis and the size of the whole burst in
    // bytes.
    const QString cut = kLead + "58  软件版本号：" + QString(64, QLatin1Char('S')) + "…（共100000字节）";
    EXPECT_EQ(lines.size(), 2); // the second S is examined too
    for (const serial::ReplyLine& line : lines)
        EXPECT_EQ(line.line, cut);
    // Up to the cut the whole burst is shown.
    const QByteArray longest = "SV" + QByteArray(62, '9');
    EXPECT_EQ(serial::interpretBurst(longest, "")[0].line,
              kLead + "58  软件版本号：" + QString::fromLatin1(longest));
}

TEST(LineSettings, ABurstEndsAtAQuietGapOrItsCapFollowingTheLineSpeed)
{
    // The expected values fit ten bits a character, rounded up to a whole microsecond. The gap is
    // four characters, at least 5 ms; the cap is 64 characters, at least 100 ms. At 1200 baud that
    // is 40 / 1200 s = 33334 and 640 / 1200 s = 533334.
    struct Case {
        int baud, gap, cap; // microseconds
    };
    const Case cases[] = {
        {4800, 8'334, 133'334}, // 64 characters at 4800 baud outlast 100 ms
        {9600, 5'000, 100'000}, // four characters take 4.2 ms: the floor
        {57600, 5'000, 100'000}, {115200, 5'000, 100'000}, {1200, 33'334, 533'334},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(serial::burstGapMicros(c.baud), c.gap) << c.baud;
        EXPECT_EQ(serial::burstCapMicros(c.baud), c.cap) << c.baud;
    }
    EXPECT_EQ(serial::lineSpeedListTexts().at(1), QStringLiteral("波特率9600"));
    EXPECT_EQ(serial::portListTexts().size(), 20);
    EXPECT_EQ(serial::portListTexts().last(), QStringLiteral("COM20"));
}

// With a serial number, the kind and that number must match and the USB port may differ. Without
// one, the USB port decides, and if that is unknown too, even two equal identities don't count as
// the same device.
TEST(DeviceIdentity, OnlyAnAdapterThatCanBeToldIsTheSameDevice)
{
    using serial::DeviceIdentity;
    const DeviceIdentity withSerial{true, 0x0403, 0x6001, "A1B2", "1-2"};
    const DeviceIdentity withoutSerial{true, 0x1A86, 0x7523, "", "1-1.3"};
    struct Case {
        const char* name;
        DeviceIdentity was, now;
        bool same;
    };
    const Case cases[] = {
        {"same adapter", withSerial, withSerial, true},
        {"same adapter in another USB port", withSerial, {true, 0x0403, 0x6001, "A1B2", "1-4"}, true},
        {"another adapter of the same kind", withSerial, {true, 0x0403, 0x6001, "C3D4", "1-2"}, false},
        {"another kind with the same serial number",
         withSerial,
         {true, 0x0403, 0x6015, "A1B2", "1-2"},
         false},
        {"no serial number, same USB port", withoutSerial, withoutSerial, true},
        {"no serial number, another USB port", withoutSerial, {true, 0x1A86, 0x7523, "", "1-1.4"}, false},
        {"one with a serial number, one without", withSerial, {true, 0x0403, 0x6001, "", "1-2"}, false},
        {"no serial number, port unknown",
         {true, 0x1A86, 0x7523, "", ""},
         {true, 0x1A86, 0x7523, "", ""},
         false},
        {"not a USB adapter (pseudo terminal, built-in port)", {}, {}, false},
        {"an adapter where a terminal was", {}, withSerial, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(serial::sameDevice(c.was, c.now), c.same) << c.name;
        // The comparison must not depend on which identity was taken first.
        EXPECT_EQ(serial::sameDevice(c.now, c.was), c.same) << c.name << " (the other way round)";
    }
    EXPECT_TRUE(withSerial.checkable());
    EXPECT_FALSE(DeviceIdentity{}.checkable());
    EXPECT_FALSE(serial::identifyDevice(QStringLiteral("/dev/tqx-no-such-port")).checkable());
}

TEST(PortMap, UsbAdaptersFirstThenOthersEachInNameOrderExplicitWins)
{
    const QStringList system = {"/dev/ttyS1", "/dev/ttyUSB10", "/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyUSB2"};
    // Number 3 is reserved for the explicit device, so the sorted rest fills 1, 2, 4, 5 and 6
    // around it. Digits compare as numbers, which puts ttyUSB2 before ttyUSB10.
    const serial::PortMap map = serial::PortMap::build(system, {{3, "/dev/pts/7"}});
#ifndef Q_OS_WIN
    EXPECT_EQ(map.device(1), "/dev/ttyACM0");
    EXPECT_EQ(map.device(2), "/dev/ttyUSB2");
    EXPECT_EQ(map.device(3), "/dev/pts/7");
    EXPECT_EQ(map.device(4), "/dev/ttyUSB10");
    EXPECT_EQ(map.device(5), "/dev/ttyS0");
    EXPECT_EQ(map.device(6), "/dev/ttyS1");
    EXPECT_EQ(map.device(7), "");
#endif
    // A device named explicitly is not handed out a second time.
    const serial::PortMap explicitOnly = serial::PortMap::build({"/dev/ttyUSB0"}, {{2, "/dev/ttyUSB0"}});
    // The only system device is already bound to 2, so 1 stays empty.
    EXPECT_EQ(explicitOnly.device(1), "");
    EXPECT_EQ(explicitOnly.device(2), "/dev/ttyUSB0");
}

TEST(PortMap, ParsesTheCommandLineOption)
{
    int n = 0;
    QString device;
    EXPECT_TRUE(serial::PortMap::parseOption("COM1=/dev/pts/3", &n, &device));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(device, "/dev/pts/3");
    EXPECT_TRUE(serial::PortMap::parseOption("com20=/dev/ttyUSB0", &n, &device));
    EXPECT_EQ(n, 20);
    // Numbers run from 1 to 20, matching the port list, and the device part may not be empty.
    for (const char* bad : {"COM0=/dev/x", "COM21=/dev/x", "COM1", "COM1=", "/dev/ttyUSB0", "COMx=/dev/x"})
        EXPECT_FALSE(serial::PortMap::parseOption(bad, &n, &device)) << bad;
}

#ifdef Q_OS_UNIX // the serial library keeps lock files only there
// A lock is stale only when the process it names is gone; anything else in its place (a live
// holder, garbage, a FIFO that would hold a reader) is no stale lock, and is never waited on.
TEST(StaleLock, OnlyALockWhoseHolderIsGoneIsStale)
{
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted(10000));
    // Read while the process counts as running, since QProcess reports 0 once it has finished.
    // Waiting for the end also reaps the child, so the id no longer names a process.
    const qint64 gone = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(10000));
    ASSERT_GT(gone, 0);
    QTemporaryDir dir;
    const QString lock = QDir(dir.path()).filePath(QStringLiteral("LCK..ttyUSB7"));
    // A failed assertion in here leaves only the lambda, and the test carries on.
    const auto write = [&](const QByteArray& bytes) {
        QFile::remove(lock);
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // The first folder doesn't exist, so the search has to go on to the second.
    const QStringList folders{QDir(dir.path()).filePath(QStringLiteral("none")), dir.path()};
    EXPECT_FALSE(serial::staleLockOf(QStringLiteral("/dev/ttyUSB7"), folders)) << "no lock";
    write(QByteArray::number(gone) + "\ntqx-say\nhost\n");
    const auto stale = serial::staleLockOf(QStringLiteral("/dev/ttyUSB7"), folders);
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->path, lock);
    EXPECT_EQ(stale->pid, gone);
    write(QByteArray::number(QCoreApplication::applicationPid()) + "\ntqx-say\nhost\n");
    EXPECT_FALSE(serial::staleLockOf(QStringLiteral("/dev/ttyUSB7"), folders)) << "its holder runs";
    write("garbage");
    EXPECT_FALSE(serial::staleLockOf(QStringLiteral("/dev/ttyUSB7"), folders));
    // mkfifo fails if the name is still taken.
    QFile::remove(lock);
    ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0644), 0);
    EXPECT_FALSE(serial::staleLockOf(QStringLiteral("/dev/ttyUSB7"), folders)) << "a FIFO, not waited on";
}

#endif

} // namespace
