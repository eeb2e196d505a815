// tqx-chip-sim --device as a board's firmware meets it: the program plays the chip on one end of
// a pseudo terminal (opened by its path, as a USB serial adapter would be), the
// test is the board on the other end, and each fault does what its option says. The chip's
// --json lines tell what it received and sent.

#include "support/process_signal.h"
#include "support/pty_pair.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <termios.h>

using testing_support::PtyPair;

namespace {

constexpr int kBoundMs = 20000;
const QByteArray kStatus = QByteArray::fromHex("FD000121");
const QByteArray kWake = QByteArray::fromHex("FD0001FF");
const QByteArray kSpeakA = QByteArray::fromHex("FD0003010161"); // "a": 250 ms at the default speed

class ChipSim {
public:
    ChipSim(PtyPair& board, const QStringList& args) : m_board(board)
    {
        m_process.start(QStringLiteral(TQX_CHIP_SIM_BIN),
                        QStringList{"--device", board.path(), "--baud", "115200", "--json"} + args);
        m_started = m_process.waitForStarted(kBoundMs);
    }
    ~ChipSim()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kBoundMs);
        }
    }

    // The chip has the line open: its speed is set on the pty.
    bool waitForLine()
    {
        return m_started && QTest::qWaitFor([&] { return m_board.speed() == B115200; }, kBoundMs);
    }
    // The next `count` bytes the chip sends.
    QByteArray read(int count) { return m_board.readExactly(count, kBoundMs); }
    QByteArray exchange(const QByteArray& frame, int count)
    {
        m_board.write(frame);
        return read(count);
    }

    QList<QJsonObject> json()
    {
        m_out += m_process.readAllStandardOutput();
        QList<QJsonObject> lines;
        for (const QByteArray& line : m_out.split('\n')) {
            if (!line.isEmpty())
                lines << QJsonDocument::fromJson(line).object();
        }
        return lines;
    }
    bool waitForJson(const QString& key, const QString& value, int count = 1)
    {
        return QTest::qWaitFor(
            [&] {
                const QList<QJsonObject> lines = json();
                return std::count_if(lines.begin(), lines.end(), [&](const QJsonObject& o) {
                           return o.value(key).toString() == value;
                       }) >= count;
            },
            kBoundMs);
    }
    QProcess& process() { return m_process; }

private:
    PtyPair& m_board;
    QProcess m_process;
    QByteArray m_out;
    bool m_started = false;
};

TEST(ChipSimDevice, AnswersTheBoardAndTellsWhatItReceivedAndSent)
{
    PtyPair board;
    ASSERT_TRUE(board.ok());
    ChipSim chip(board, {});
    ASSERT_TRUE(chip.waitForLine());
    EXPECT_EQ(chip.read(1), QByteArray::fromHex("4A"));
    EXPECT_EQ(chip.exchange(kStatus, 2), QByteArray::fromHex("414F"));
    ASSERT_TRUE(chip.waitForJson(QStringLiteral("sent"), QStringLiteral("41 4F")));
    const QList<QJsonObject> lines = chip.json();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].value("sent").toString(), QStringLiteral("4A"));
    EXPECT_EQ(lines[1].value("received").toString(), QStringLiteral("FD 00 01 21"));
    EXPECT_EQ(lines[1].value("outcome").toString(), QStringLiteral("accepted"));
    double last = 0;
    for (const QJsonObject& line : lines) {
        EXPECT_GE(line.value("t").toDouble(), last);
        last = line.value("t").toDouble();
    }
    chip.process().terminate();
    ASSERT_TRUE(chip.process().waitForFinished(kBoundMs));
    EXPECT_EQ(chip.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(chip.process().exitCode(), 0);
}

// The serial library locks a port with a file in the system's lock folder, named after it
// (LCK..pts_3), and a lock under a pty number that a killed program left (tqx-chip-sim killed by
// a test, as root) barred the chip from the next pty of that number: a pseudo terminal is opened
// with no such file, and a lock under its name, here one whose holder runs, is no obstacle.
TEST(ChipSimDevice, APseudoTerminalTakesNoLockFileAndNoneBarsIt)
{
    const QString folder = QStringLiteral("/var/lock");
    if (!QFileInfo(folder).isWritable())
        GTEST_SKIP() << "no lock folder to write in";
    const auto lockOf = [&](const PtyPair& pty) {
        return QDir(folder).filePath(QStringLiteral("LCK..") +
                                     pty.path().mid(QStringLiteral("/dev/").size()).replace(u'/', u'_'));
    };
    PtyPair barred;
    ASSERT_TRUE(barred.ok());
    QLockFile held(lockOf(barred));
    ASSERT_TRUE(held.tryLock());
    {
        ChipSim chip(barred, {});
        ASSERT_TRUE(chip.waitForLine()) << chip.process().readAllStandardError().toStdString();
        EXPECT_EQ(chip.read(1), QByteArray::fromHex("4A"));
    }
    PtyPair free;
    ASSERT_TRUE(free.ok());
    ChipSim chip(free, {});
    ASSERT_TRUE(chip.waitForLine());
    EXPECT_EQ(chip.read(1), QByteArray::fromHex("4A"));
    // Another program may have left a lock under the new pty's number too: none may be the chip's.
    QFile lock(lockOf(free));
    if (lock.open(QIODevice::ReadOnly)) {
        EXPECT_NE(lock.readLine().trimmed().toLongLong(), chip.process().processId())
            << "a lock file was made";
    }
}

// Each fault that changes what the chip answers: the board's frames and the bytes it gets back.
TEST(ChipSimDevice, EachFaultChangesTheAnswersAsItsOptionSays)
{
    struct Case {
        const char* name;
        QStringList args;
        QByteArray powerOn;
        QList<QPair<QByteArray, QByteArray>> exchanges; // frame, the bytes that answer it
    };
    const Case cases[] = {
        {"refuse every 2nd",
         {"--refuse-every", "2"},
         "\x4A",
         {{kStatus, "\x41\x4F"}, {kStatus, "\x45"}, {kStatus, "\x41\x4F"}, {kStatus, "\x45"}}},
        {"garble every byte", {"--garble-every", "1"}, "\x10", {{kStatus, "\x1B\x15"}}},
        {"garble every 3rd byte",
         {"--garble-every", "3"},
         "\x4A",
         {{kStatus, "\x41\x15"}, {kStatus, "\x41\x4F"}}},
        {"start in standby", {"--standby"}, "", {{kWake, "\x41\x4A"}, {kStatus, "\x41\x4F"}}},
    };
    for (const Case& c : cases) {
        PtyPair board;
        ASSERT_TRUE(board.ok());
        ChipSim chip(board, c.args);
        ASSERT_TRUE(chip.waitForLine()) << c.name;
        if (!c.powerOn.isEmpty()) {
            EXPECT_EQ(chip.read(int(c.powerOn.size())), c.powerOn) << c.name;
        }
        for (const auto& [frame, answer] : c.exchanges)
            EXPECT_EQ(chip.exchange(frame, int(answer.size())).toHex(' '), answer.toHex(' ')) << c.name;
        // Nothing more than the table says.
        QTest::qWait(100);
        EXPECT_TRUE(board.drain().isEmpty()) << c.name;
    }
}

TEST(ChipSimDevice, InStandbyAndNeverAnsweringTheChipIsSilent)
{
    for (const QStringList& args : {QStringList{"--standby"}, QStringList{"--never-answer"}}) {
        PtyPair board;
        ASSERT_TRUE(board.ok());
        ChipSim chip(board, args);
        ASSERT_TRUE(chip.waitForLine());
        board.write(kStatus);
        // It took the frame (and said so), and sent nothing.
        ASSERT_TRUE(chip.waitForJson(QStringLiteral("received"), QStringLiteral("FD 00 01 21")));
        QTest::qWait(200);
        EXPECT_TRUE(board.drain().isEmpty()) << args.join(u' ').toStdString();
    }
}

TEST(ChipSimDevice, ASeededShareRefusesTheSameFramesEachRun)
{
    QList<QByteArray> runs;
    for (int run = 0; run < 2; ++run) {
        PtyPair board;
        ASSERT_TRUE(board.ok());
        ChipSim chip(board, {"--refuse-share", "0.5", "--seed", "7"});
        ASSERT_TRUE(chip.waitForLine());
        ASSERT_EQ(chip.read(1), QByteArray("\x4A"));
        QByteArray answers;
        for (int i = 0; i < 40; ++i) {
            const QByteArray first = chip.exchange(kStatus, 1);
            answers += first;
            if (first == "\x41") {
                EXPECT_EQ(chip.read(1), QByteArray("\x4F"));
            }
        }
        runs << answers;
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_GT(runs[0].count('\x45'), 5);
    EXPECT_GT(runs[0].count('\x41'), 5);
}

TEST(ChipSimDevice, LateAnswersComeNoSoonerThanAsked)
{
    PtyPair board;
    ASSERT_TRUE(board.ok());
    ChipSim chip(board, {"--answer-late", "400"});
    ASSERT_TRUE(chip.waitForLine());
    ASSERT_EQ(chip.read(1), QByteArray("\x4A"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(chip.exchange(kStatus, 2), QByteArray("\x41\x4F"));
    EXPECT_GE(clock.elapsed(), 400);
}

// After speaking the chip stays busy: a query in that time is answered 4E, and the 4F comes when
// the busy time is over, not when the speech ended.
TEST(ChipSimDevice, BusyAfterSpeakingAnswersQueriesPlayingAndReportsIdleLate)
{
    PtyPair board;
    ASSERT_TRUE(board.ok());
    ChipSim chip(board, {"--busy-after", "3"});
    ASSERT_TRUE(chip.waitForLine());
    ASSERT_EQ(chip.read(1), QByteArray("\x4A"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(chip.exchange(kSpeakA, 1), QByteArray("\x41"));
    QTest::qWait(600); // the speech of "a" is over (250 ms), the busy time is not
    EXPECT_EQ(chip.exchange(kStatus, 2), QByteArray("\x41\x4E"));
    EXPECT_EQ(chip.read(1), QByteArray("\x4F"));
    EXPECT_GE(clock.elapsed(), 3000 + 250);
    EXPECT_EQ(chip.exchange(kStatus, 2), QByteArray("\x41\x4F"));
}

TEST(ChipSimDevice, ADroppedLineIsClosedAndOpenedAgain)
{
    PtyPair board;
    ASSERT_TRUE(board.ok());
    ChipSim chip(board, {"--drop-line-every", "1", "--drop-line-ms", "300"});
    ASSERT_TRUE(chip.waitForLine());
    ASSERT_EQ(chip.read(1), QByteArray("\x4A"));
    EXPECT_EQ(chip.exchange(kStatus, 2), QByteArray("\x41\x4F"));
    // Closed: the pty's settings go back to the board's; then open again at the chip's speed.
    ASSERT_TRUE(chip.waitForJson(QStringLiteral("line"), QStringLiteral("dropped")));
    ASSERT_TRUE(chip.waitForJson(QStringLiteral("line"), QStringLiteral("reopened")));
    ASSERT_TRUE(chip.waitForLine());
    board.drain();
    EXPECT_EQ(chip.exchange(kStatus, 2), QByteArray("\x41\x4F"));
    ASSERT_TRUE(chip.waitForJson(QStringLiteral("line"), QStringLiteral("dropped"), 2));
}

TEST(ChipSimDevice, CtrlCEndsCleanlyAndALineThatGoesAwayEndsWithOne)
{
    {
        PtyPair board;
        ASSERT_TRUE(board.ok());
        ChipSim chip(board, {});
        ASSERT_TRUE(chip.waitForLine());
        testing_support::signalProcess(chip.process(), SIGINT);
        ASSERT_TRUE(chip.process().waitForFinished(kBoundMs));
        EXPECT_EQ(chip.process().exitCode(), 0);
    }
    PtyPair board;
    ASSERT_TRUE(board.ok());
    ChipSim chip(board, {});
    ASSERT_TRUE(chip.waitForLine());
    ASSERT_EQ(chip.read(1), QByteArray("\x4A"));
    board.closeMaster();
    ASSERT_TRUE(chip.process().waitForFinished(kBoundMs));
    EXPECT_EQ(chip.process().exitCode(), 1);
    EXPECT_TRUE(chip.process().readAllStandardError().contains("is gone"));
}

TEST(ChipSimDevice, AFaultWithoutADeviceOrAValueOutOfRangeIsAUsageError)
{
    struct Case {
        QStringList args;
        const char* said;
    };
    const Case cases[] = {
        {{"--refuse-every", "2"}, "--refuse-every applies to --device only"},
        {{"--json"}, "--json applies to --device only"},
        {{"--device", "/dev/null", "--baud", "1234"}, "--baud takes"},
        {{"--device", "/dev/null", "--refuse-share", "1.5"}, "--refuse-share takes a number from 0 to 1"},
        {{"--device", "/dev/null", "--answer-late", "0"}, "--answer-late takes"},
        {{"--device", "/dev/null", "--seed", "3"}, "--seed applies to --refuse-share only"},
        {{"--device", "/dev/null", "--mute"}, "no voice: no --mute"},
        {{"--device", "/dev/null", "--chip-baud", "9600"}, "no --chip-baud"},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.start(QStringLiteral(TQX_CHIP_SIM_BIN), c.args);
        ASSERT_TRUE(p.waitForFinished(kBoundMs));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 2) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.said))) << err.toStdString();
    }
}

} // namespace
