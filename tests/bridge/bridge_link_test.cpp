#include "bridge/bridge_link.h"
#include "bridge_test_support.h"
#include "protocol/frame.h"
#include "sim/simulated_bridge.h"
#include "support/hex_text.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <random>

namespace {

using bridge_test::RecordingHost;
using bridge_test::ScriptedBackend;
using bridge_test::ScriptedDevice;

const QString kNotConnected = QStringLiteral("USB连接失败");
const QString kOperationFailed = QStringLiteral("操作失败请先联接");
const QString kLostMidFrame = QStringLiteral("USB桥已断开，本帧余下部分已放弃");

QByteArray synthesisOf(int textBytes)
{
    return frame::synthesis(1, QByteArray(textBytes, 'a'));
}

QByteArray stopFrame()
{
    return frame::control(frame::Command::Stop);
}

QList<QByteArray> reportBytes(const QByteArray& frame)
{
    QList<QByteArray> bytes;
    for (const bridge::BridgeReport& report : bridge::cutFrame(frame, int(frame.size()) - 1))
        bytes << report.bytes;
    return bytes;
}

// The two kinds of board met in the field: one answers every full and every last report with
// 0x5E, the other full reports only.
enum class Board { EveryReport, FullReportsOnly };

void PrintTo(Board kind, std::ostream* os)
{
    *os << (kind == Board::EveryReport ? "every report acknowledged" : "full reports acknowledged only");
}

sim::SimulatedBridge::Options boardOptions(Board kind)
{
    sim::SimulatedBridge::Options options;
    options.acknowledgements.lastReports = kind == Board::EveryReport;
    return options;
}

// The bridge board and the console's side of it.
struct Rig {
    explicit Rig(Board kind = Board::EveryReport) : board(boardOptions(kind)) {}
    // Hands the frame over; the link sends it while the event loop runs.
    void send(const QByteArray& frame) { link.send(frame, int(frame.size()) - 1); }
    // Hands the frame over and runs the event loop until the link has sent everything.
    void sendAll(const QByteArray& frame)
    {
        send(frame);
        EXPECT_TRUE(waitUntil([&] { return !link.sending(); }));
    }
    // Runs the event loop; replies are handled as they arrive.
    static bool waitUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

    sim::SimulatedBridge board;
    bridge::BridgeLink link{board};
    RecordingHost host{link};
};

// ---------------------------------------------------------------- replies

TEST(BridgeReplies, EachCodeOfTheTableInTheOrderTheyCame)
{
    ScriptedDevice device;
    ScriptedBackend backend(device);
    bridge::BridgeLink link(backend);
    RecordingHost host(link);

    // Nothing is read before a bridge has been found.
    device.pushCode(0x41);
    for (int i = 0; i < 20; ++i)
        link.readReport();
    QTest::qWait(20);
    EXPECT_TRUE(host.lines.isEmpty());
    ASSERT_TRUE(link.discover());

    for (const quint8 code : {0x45, 0x4A, 0x4E, 0x4F, 0x5E, 0xAA, 0xAB, 0xAC, 0xAD, 0x00, 0x53, 0x99})
        device.pushCode(code);
    device.push(QByteArray(1, '\0')); // a report id and no code
    device.pushCode(0x41);
    const QStringList expected = {
        QStringLiteral("<-0x41  接收成功"),
        QStringLiteral("<-0x45  接收失败"),
        QStringLiteral("<-0x4A  初始化成功回传"),
        QStringLiteral("<-0x4E  芯片正在播音"),
        QStringLiteral("<-0x4F  芯片空闲"),
        QStringLiteral("<-0xAA接收成功，芯片原状态空闲"),
        QStringLiteral("<-0xAB接收成功，芯片原状态暂停"),
        QStringLiteral("<-0xAC接收成功，芯片原状态播音"),
        QStringLiteral("<-硬件查询，2740处于播音状态"),
        QStringLiteral("<-0x41  接收成功"),
    };
    // No one polls: each report is handled on the reader's signal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.lines.size() >= expected.size(); }, 5000));
    EXPECT_EQ(host.lines, expected);
    EXPECT_FALSE(host.carets.contains(false));
    // The 0x5E with no send waiting leaves no trace but the host's own continuation call.
    EXPECT_EQ(host.acks, 1);
    EXPECT_EQ(link.awaitingAck(), false);
    EXPECT_TRUE(host.messages.isEmpty());
}

// ---------------------------------------------------------------- sending

// The tests on the simulated board run on both kinds of board.
class BridgeBoards : public testing::TestWithParam<Board> {
protected:
    bool lastReportsAcknowledged() const { return GetParam() == Board::EveryReport; }
};

INSTANTIATE_TEST_SUITE_P(, BridgeBoards, testing::Values(Board::EveryReport, Board::FullReportsOnly),
                         [](const testing::TestParamInfo<Board>& info) {
                             return info.param == Board::EveryReport ? "EveryReport" : "FullReportsOnly";
                         });

TEST_P(BridgeBoards, LongFrameGoesAsSixteenAcknowledgedReportsAndALastOne)
{
    Rig rig(GetParam());
    QList<qsizetype> writtenAtAck;
    rig.host.onAck = [&](int) { writtenAtAck << rig.board.reportsReceived().size(); };
    const QByteArray frame = synthesisOf(frame::kBridgeMaxTextBytes);
    ASSERT_EQ(frame.size(), 517);

    rig.sendAll(frame);

    EXPECT_EQ(rig.board.reportsReceived(), reportBytes(frame));
    // Report k + 1 went out only after the 0x5E for report k had been read (a board's 0x5E for
    // the last report, the 17th, may come while the event loop still runs).
    QList<qsizetype> oneByOne;
    for (int k = 1; k <= 16; ++k)
        oneByOne << k;
    ASSERT_GE(writtenAtAck.size(), 16);
    EXPECT_EQ(writtenAtAck.first(16), oneByOne);
    EXPECT_EQ(rig.link.awaitingAck(), false);
    EXPECT_TRUE(rig.host.messages.isEmpty());
    EXPECT_EQ(rig.board.framesToChip(), QList<QByteArray>{frame});

    // The board's answer to the whole frame and the chip's own come in as they arrive; the
    // board's 0x5E for the last report comes before them.
    const int acks = lastReportsAcknowledged() ? 17 : 16;
    ASSERT_TRUE(rig.waitUntil([&] { return rig.host.lines.size() >= 2 && rig.host.acks >= acks; }));
    EXPECT_EQ(rig.host.lines.first(2), (QStringList{QStringLiteral("<-0xAA接收成功，芯片原状态空闲"),
                                                    QStringLiteral("<-0x41  接收成功")}));
    EXPECT_EQ(rig.host.acks, acks);
    EXPECT_EQ(rig.host.idleAcks, acks - 16);
    EXPECT_EQ(writtenAtAck.last(), acks);
    EXPECT_TRUE(rig.host.notices.isEmpty());
}

TEST_P(BridgeBoards, UnpluggedBeforeASendOneMessageOneLineNothingSent)
{
    struct Case {
        const char* name;
        QByteArray frame;
        bool foundBefore;
    };
    const QList<Case> cases = {
        {"short frame, never found", stopFrame(), false},
        {"short frame, found then unplugged", stopFrame(), true},
        {"long frame, found then unplugged", synthesisOf(512), true},
    };
    for (const Case& c : cases) {
        Rig rig(GetParam());
        if (c.foundBefore) {
            ASSERT_TRUE(rig.link.discover()) << c.name;
        }
        rig.board.unplug();

        rig.sendAll(c.frame);

        EXPECT_EQ(rig.host.messages, QStringList{kNotConnected}) << c.name;
        EXPECT_EQ(rig.host.lines, QStringList{kOperationFailed}) << c.name;
        EXPECT_EQ(rig.host.carets, QList<bool>{false}) << c.name;
        EXPECT_TRUE(rig.board.reportsReceived().isEmpty()) << c.name;
        EXPECT_FALSE(rig.link.present()) << c.name;
        EXPECT_EQ(rig.link.awaitingAck(), false) << c.name;
    }
}

TEST_P(BridgeBoards, UnpluggedDuringTheWaitAbandonsTheFrame)
{
    Rig rig(GetParam());
    rig.link.setAckTimeoutMs(60000); // the loss, not the bound, has to end the wait
    rig.board.setSilent(true);
    QTimer::singleShot(0, &rig.link, [&] { rig.board.unplug(); });

    rig.sendAll(synthesisOf(512));

    EXPECT_EQ(rig.board.reportsReceived().size(), 1);
    EXPECT_EQ(rig.host.messages, QStringList{kNotConnected});
    EXPECT_EQ(rig.host.lines, (QStringList{kOperationFailed, kLostMidFrame}));
    EXPECT_FALSE(rig.link.sending());
    EXPECT_EQ(rig.link.awaitingAck(), false);
}

TEST_P(BridgeBoards, UnpluggedBetweenReportsAbandonsTheFrame)
{
    Rig rig(GetParam());
    rig.host.onAck = [&](int ack) {
        if (ack == 3)
            rig.board.unplug();
    };

    rig.sendAll(synthesisOf(512));

    EXPECT_EQ(rig.board.reportsReceived().size(), 3);
    EXPECT_EQ(rig.host.messages, QStringList{kNotConnected});
    EXPECT_EQ(rig.host.lines, (QStringList{kOperationFailed, kLostMidFrame}));
    EXPECT_TRUE(rig.board.framesToChip().isEmpty());
}

// The frame's length field agrees with its size: the chip reads it as one frame.
bool lengthFieldTrue(const QByteArray& f)
{
    return f.size() >= 3 && quint8(f[0]) == 0xFD && (quint8(f[1]) << 8 | quint8(f[2])) == f.size() - 3;
}

TEST_P(BridgeBoards, ABoardThatNeverAnswersGetsEachFrameWholeWithANoticeEach)
{
    Rig rig(GetParam());
    rig.link.setAckTimeoutMs(30);
    rig.board.setSilent(true);
    const QByteArray first = synthesisOf(512);
    const QByteArray second = synthesisOf(40);

    rig.send(first);
    rig.sendAll(second);

    // After the bound the rest of the frame goes without waiting: the board hands on whole frames.
    EXPECT_EQ(rig.board.reportsReceived(), reportBytes(first) + reportBytes(second));
    const QList<QByteArray> toChip = rig.board.framesToChip();
    EXPECT_EQ(toChip, (QList<QByteArray>{first, second}));
    for (const QByteArray& f : toChip)
        EXPECT_TRUE(lengthFieldTrue(f)) << f.toHex(' ').toStdString();
    // What happened, in words that name the bridge and the frame; the bridge is not called gone.
    const QStringList notices = {
        QStringLiteral(
            "USB桥 sim:usb-spi-bridge 在 30 毫秒内没有应答帧（字节数 517：FD 02 02 01 01 …）的第 1 "
            "个报告，本帧余下的 16 个报告已不等应答写出"),
        QStringLiteral("USB桥 sim:usb-spi-bridge 在 30 毫秒内没有应答帧（字节数 45：FD 00 2A 01 01 …）的第 1 "
                       "个报告，本帧余下的 1 个报告已不等应答写出"),
    };
    EXPECT_EQ(rig.host.notices, notices);
    EXPECT_EQ(rig.host.ownLines(), notices);
    EXPECT_TRUE(rig.host.messages.isEmpty());
    EXPECT_EQ(rig.link.awaitingAck(), false);

    // The bridge answers again: the next frame waits for each acknowledgement as before.
    rig.board.setSilent(false);
    rig.link.setAckTimeoutMs(5000);
    rig.sendAll(first);
    EXPECT_EQ(rig.board.framesToChip().last(), first);
    EXPECT_EQ(rig.host.notices.size(), 2);
    EXPECT_TRUE(rig.host.messages.isEmpty());
}

TEST_P(BridgeBoards, SlowBridgeWithinTheBound)
{
    Rig rig(GetParam());
    rig.link.setAckTimeoutMs(5000);
    rig.board.setAckDelayMs(15);
    const QByteArray frame = synthesisOf(100);

    rig.sendAll(frame);

    EXPECT_EQ(rig.board.framesToChip(), QList<QByteArray>{frame});
    EXPECT_TRUE(rig.host.messages.isEmpty());
}

TEST_P(BridgeBoards, PluggedInLaterIsFoundAtTheNextWrite)
{
    Rig rig(GetParam());
    rig.board.unplug();
    EXPECT_FALSE(rig.link.discover()); // the bridge option chosen with no bridge
    EXPECT_EQ(rig.host.messages, QStringList{kNotConnected});

    rig.board.plug();
    rig.sendAll(stopFrame());

    EXPECT_EQ(rig.host.messages, QStringList{kNotConnected});
    EXPECT_TRUE(rig.host.lines.isEmpty());
    EXPECT_EQ(rig.board.framesToChip(), QList<QByteArray>{stopFrame()});
    EXPECT_TRUE(rig.link.present());
}

TEST_P(BridgeBoards, OneOpenDeviceBetweenWritesAndAfterReplugging)
{
    Rig rig(GetParam());
    for (int i = 0; i < 3; ++i)
        rig.sendAll(synthesisOf(100));
    EXPECT_EQ(rig.board.opens(), 1);
    EXPECT_EQ(rig.board.openDevices(), 1);

    rig.board.unplug();
    rig.sendAll(stopFrame());
    EXPECT_EQ(rig.board.openDevices(), 0); // the missing bridge's handle is let go
    rig.board.plug();
    rig.sendAll(stopFrame());
    EXPECT_EQ(rig.board.opens(), 2);
    EXPECT_EQ(rig.board.openDevices(), 1);
    EXPECT_EQ(rig.host.messages.size(), 1);
}

TEST_P(BridgeBoards, FramesSentDuringTheWaitAreHeldBackAndFollowInOrder)
{
    Rig rig(GetParam());
    const QByteArray first = synthesisOf(512);
    const QByteArray second = synthesisOf(57); // 62 bytes: two full reports of its own
    const QByteArray third = stopFrame();
    int heldDuringWait = -1;
    qsizetype writtenWhenHeld = -1;
    rig.host.onAck = [&](int ack) {
        if (ack != 1)
            return;
        rig.send(second);
        rig.send(third);
        heldDuringWait = rig.link.heldFrames();
        writtenWhenHeld = rig.board.reportsReceived().size();
    };

    rig.sendAll(first);

    EXPECT_EQ(heldDuringWait, 2);
    EXPECT_EQ(writtenWhenHeld, 1);
    EXPECT_EQ(rig.board.reportsReceived(), reportBytes(first) + reportBytes(second) + reportBytes(third));
    EXPECT_EQ(rig.board.framesToChip(), (QList<QByteArray>{first, second, third}));
    EXPECT_EQ(rig.link.heldFrames(), 0);
    EXPECT_FALSE(rig.link.sending());
    EXPECT_TRUE(rig.host.messages.isEmpty());
}

TEST_P(BridgeBoards, AbortEndsTheWaitAndDropsHeldFrames)
{
    Rig rig(GetParam());
    rig.link.setAckTimeoutMs(60000);
    rig.board.setSilent(true);
    QTimer::singleShot(0, &rig.link, [&] {
        rig.send(stopFrame());
        rig.link.abort(); // the window closes
    });

    rig.sendAll(synthesisOf(512));

    EXPECT_EQ(rig.board.reportsReceived().size(), 1);
    EXPECT_TRUE(rig.host.messages.isEmpty());
    EXPECT_TRUE(rig.host.lines.isEmpty());
    EXPECT_FALSE(rig.link.sending());
    EXPECT_EQ(rig.link.heldFrames(), 0);
    EXPECT_FALSE(rig.link.deviceOpen());
    EXPECT_EQ(rig.board.openDevices(), 0);
}

TEST_P(BridgeBoards, SendReturnsAtOnceAndClosingEndsTheWait)
{
    Rig rig(GetParam());
    rig.link.setAckTimeoutMs(30);
    rig.board.setSilent(true);

    rig.send(synthesisOf(512));

    // The first full report is out and its acknowledgement is awaited, without a wait in send().
    EXPECT_TRUE(rig.link.sending());
    EXPECT_TRUE(rig.link.awaitingAck());
    EXPECT_EQ(rig.board.reportsReceived().size(), 1);

    rig.link.abort(); // the window closes
    EXPECT_FALSE(rig.link.sending());
    EXPECT_FALSE(rig.link.awaitingAck());
    // Well past the bound: the given-up wait says nothing and writes nothing more.
    QTest::qWait(100);
    EXPECT_TRUE(rig.host.messages.isEmpty());
    EXPECT_TRUE(rig.host.lines.isEmpty());
    EXPECT_EQ(rig.board.reportsReceived().size(), 1);
}

TEST(BridgeSend, FailedWriteIsReportedAndTheDeviceReopened)
{
    ScriptedDevice device;
    ScriptedBackend backend(device);
    bridge::BridgeLink link(backend);
    RecordingHost host(link);
    device.failWrites = true;

    link.send(stopFrame(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.sending(); }, 5000));

    EXPECT_EQ(host.messages, QStringList{kNotConnected});
    EXPECT_EQ(host.lines,
              (QStringList{kOperationFailed,
                           QStringLiteral("USB桥写入失败（scripted failure），本帧余下部分已放弃")}));
    EXPECT_FALSE(link.deviceOpen());

    device.failWrites = false;
    link.send(stopFrame(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.sending(); }, 5000));
    EXPECT_EQ(device.written, reportBytes(stopFrame()));
    EXPECT_EQ(host.messages.size(), 1);
}

TEST(BridgeSend, NoAcknowledgementIsAwaitedForALastOrAShortReport)
{
    ScriptedDevice device;
    ScriptedBackend backend(device);
    bridge::BridgeLink link(backend);
    RecordingHost host(link);
    link.setAckTimeoutMs(60000);

    // A stop frame (one last report), two typed bytes (a short report), then 100 letters: the
    // first full report goes at once, and the first 0x5E after it releases the next.
    const QByteArray typed = support::fromHex("FD 00");
    const QByteArray letters = synthesisOf(100);
    link.send(stopFrame(), 3);
    link.send(typed, 1);
    link.send(letters, int(letters.size()) - 1);
    ASSERT_EQ(device.written.size(), 3);
    for (int k = 1; k <= 3; ++k) {
        device.pushCode(0x5E);
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.acks == k; }, 5000));
        EXPECT_EQ(device.written.size(), 3 + k) << "after 0x5E number " << k;
    }
    EXPECT_FALSE(link.sending());
    EXPECT_EQ(device.written, reportBytes(stopFrame()) + reportBytes(typed) + reportBytes(letters));
    // Nothing is owed afterwards: the next frame's first full report waits for one 0x5E only.
    link.send(synthesisOf(57), 61);
    device.pushCode(0x5E);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.acks == 4; }, 5000));
    EXPECT_EQ(device.written.size(), 6 + 2);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_TRUE(host.notices.isEmpty());
}

TEST(BridgeSend, ALate0x5EForALastReportReleasesTheNextFullReport)
{
    ScriptedDevice device;
    ScriptedBackend backend(device);
    bridge::BridgeLink link(backend);
    RecordingHost host(link);
    link.setAckTimeoutMs(60000);
    ASSERT_TRUE(link.discover());
    // A 0x5E for nothing written releases nothing; it is told as one that came while idle.
    device.pushCode(0x5E);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.acks == 1; }, 5000));
    EXPECT_EQ(host.idleAcks, 1);

    // A frame of one last report, and behind it one of two full reports and a last one. The
    // board answers the first frame's last report only after the second frame has begun: that
    // 0x5E is the first read after the first full report, and ends its wait.
    const QByteArray next = synthesisOf(57);
    link.send(stopFrame(), 3);
    link.send(next, int(next.size()) - 1);
    ASSERT_EQ(device.written.size(), 2);
    const QList<qsizetype> writtenAfter = {3, 4, 4};
    for (int k = 1; k <= 3; ++k) {
        device.pushCode(0x5E);
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.acks == 1 + k; }, 5000));
        EXPECT_EQ(device.written.size(), writtenAfter[k - 1]) << "after 0x5E number " << k;
    }
    // The last one came with nothing waiting.
    EXPECT_EQ(host.idleAcks, 2);
    EXPECT_EQ(device.written, reportBytes(stopFrame()) + reportBytes(next));
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_P(BridgeBoards, ABusyBoardAnswersFramesBackToBackLateAndEachFullReportWaitsForA0x5E)
{
    Rig rig(GetParam());
    rig.board.setAckDelayMs(40);
    rig.board.setAckPaceMs(40);
    QList<qsizetype> writtenAtAck;
    rig.host.onAck = [&](int) { writtenAtAck << rig.board.reportsReceived().size(); };
    rig.send(stopFrame());
    rig.sendAll(synthesisOf(57));
    const int acks = lastReportsAcknowledged() ? 4 : 2;
    ASSERT_TRUE(rig.waitUntil([&] { return rig.host.acks == acks; }));

    // The stop frame's last report and the first full report go at once. On a board that answers
    // last reports the stop frame's late 0x5E is the first read after that full report, and
    // releases the second; each 0x5E then releases the next report.
    const QList<qsizetype> expected =
        lastReportsAcknowledged() ? QList<qsizetype>{2, 3, 4, 4} : QList<qsizetype>{2, 3};
    EXPECT_EQ(writtenAtAck, expected);
    EXPECT_EQ(rig.board.reportsReceived(), reportBytes(stopFrame()) + reportBytes(synthesisOf(57)));
    EXPECT_EQ(rig.board.framesToChip(), (QList<QByteArray>{stopFrame(), synthesisOf(57)}));
    EXPECT_TRUE(rig.host.messages.isEmpty());
    EXPECT_TRUE(rig.host.notices.isEmpty());
}

// Frames of random sizes, 4-byte control frames among them, handed over back to back.
QList<QByteArray> randomFrames(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> size(1, 517);
    std::uniform_int_distribution<int> letter('a', 'z');
    const QList<frame::Command> controls = {frame::Command::Stop, frame::Command::Pause,
                                            frame::Command::Resume, frame::Command::StatusQuery};
    const QList<int> edges = {1, 517, 31, 3, 62, 30, 2, 32};
    QList<QByteArray> frames;
    for (int i = 0; i < count; ++i) {
        if (i % 3 == 1) {
            frames << frame::control(controls[i % controls.size()]);
            continue;
        }
        const int n = i / 3 < edges.size() ? edges[i / 3] : size(random);
        QByteArray text;
        for (int k = 5; k < n; ++k)
            text += char(letter(random));
        // A hand-typed frame of fewer than five bytes is the head of a synthesis frame.
        frames << (n >= 5 ? frame::synthesis(1, text) : frame::synthesis(1, QByteArray()).first(n));
    }
    return frames;
}

// What the chip is handed for a frame: the frame, and a short report's three bytes as they are.
QByteArray asHanded(const QByteArray& f)
{
    return f.size() >= 3 ? f : f + QByteArray(3 - f.size(), '\0');
}

TEST_P(BridgeBoards, FiftyFramesBackToBackReachTheChipWholeAndInOrder)
{
    Rig rig(GetParam());
    rig.link.setAckTimeoutMs(5000); // a loaded machine does not make the board a silent one
    const QList<QByteArray> frames = randomFrames(50, 2740);
    QList<QByteArray> expected;
    QList<QByteArray> reports;
    for (const QByteArray& f : frames) {
        rig.send(f);
        expected << asHanded(f);
        reports += reportBytes(f);
    }
    // Some 300 round trips to the board and back, each one a turn of the test's event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.link.sending(); }, 60000));

    EXPECT_EQ(rig.board.reportsReceived(), reports);
    EXPECT_EQ(rig.board.framesToChip(), expected);
    EXPECT_TRUE(rig.host.messages.isEmpty());
    EXPECT_TRUE(rig.host.notices.isEmpty());
    EXPECT_TRUE(rig.host.ownLines().isEmpty()) << rig.host.ownLines().join(QLatin1Char('\n')).toStdString();
}

// The other ways a board may acknowledge: late, paced, twice, in bursts, on either kind.
TEST_P(BridgeBoards, EveryWayOfAcknowledgingGetsTheFramesThroughWhole)
{
    struct Case {
        const char* name;
        int delayMs;
        int paceMs;
        int copies;
        int burstMs;
    };
    const Case cases[] = {
        {"late", 15, 0, 1, 0},
        {"paced", 0, 5, 1, 0},
        {"twice", 0, 0, 2, 0},
        {"in bursts", 0, 0, 1, 20},
        {"late, twice, in bursts", 5, 0, 2, 20},
    };
    for (const Case& c : cases) {
        Rig rig(GetParam());
        sim::SimulatedBridge::Acknowledgements acks = rig.board.acknowledgements();
        acks.delayMs = c.delayMs;
        acks.paceMs = c.paceMs;
        acks.copies = c.copies;
        acks.burstMs = c.burstMs;
        rig.board.setAcknowledgements(acks);
        rig.link.setAckTimeoutMs(5000);
        const QList<QByteArray> frames = randomFrames(12, 31);
        QList<QByteArray> expected;
        for (const QByteArray& f : frames) {
            rig.send(f);
            expected << asHanded(f);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.link.sending(); }, 60000)) << c.name;

        EXPECT_EQ(rig.board.framesToChip(), expected) << c.name;
        EXPECT_TRUE(rig.host.messages.isEmpty()) << c.name;
        EXPECT_TRUE(rig.host.notices.isEmpty()) << c.name;
    }
}

// ---------------------------------------------------------------- discovery

// Lists devices of its own ahead of the board's; none of them opens.
class CrowdedBackend : public bridge::HidBackend {
public:
    CrowdedBackend(bridge::HidBackend& board, QList<bridge::HidDeviceInfo> before)
        : m_board(board), m_before(before)
    {
    }
    QList<bridge::HidDeviceInfo> enumerate(quint16 vendorId, quint16 productId) override
    {
        return m_before + m_board.enumerate(vendorId, productId);
    }
    std::unique_ptr<bridge::HidDevice> open(const QString& path, QString* error) override
    {
        opened << path;
        for (const bridge::HidDeviceInfo& info : m_before) {
            if (info.path == path) {
                *error = QStringLiteral("无访问权限：%1").arg(path);
                return nullptr;
            }
        }
        return m_board.open(path, error);
    }
    QStringList opened;

private:
    bridge::HidBackend& m_board;
    QList<bridge::HidDeviceInfo> m_before;
};

TEST(BridgeDiscovery, FirstOpenableBridgeOnly)
{
    const QString boardPath = QStringLiteral("sim:usb-spi-bridge");
    const bridge::HidDeviceInfo foreign{QStringLiteral("other-product"), bridge::kBridgeVendorId, 0x0003};
    const bridge::HidDeviceInfo locked{QStringLiteral("locked-bridge"), bridge::kBridgeVendorId,
                                       bridge::kBridgeProductId};
    struct Case {
        const char* name;
        QList<bridge::HidDeviceInfo> before;
        bool boardPlugged;
        bool found;
        QStringList opened;
        QStringList lines;
    };
    const QList<Case> cases = {
        {"another product id is not taken", {foreign}, true, true, {boardPath}, {}},
        {"a bridge that does not open is skipped",
         {locked},
         true,
         true,
         {QStringLiteral("locked-bridge"), boardPath},
         {}},
        {"only a bridge that does not open",
         {locked},
         false,
         false,
         {QStringLiteral("locked-bridge")},
         {QStringLiteral("无访问权限：locked-bridge")}},
    };
    for (const Case& c : cases) {
        sim::SimulatedBridge board;
        if (!c.boardPlugged)
            board.unplug();
        CrowdedBackend backend(board, c.before);
        bridge::BridgeLink link(backend);
        RecordingHost host(link);

        EXPECT_EQ(link.discover(), c.found) << c.name;
        EXPECT_EQ(link.present(), c.found) << c.name;
        EXPECT_EQ(backend.opened, c.opened) << c.name;
        EXPECT_EQ(host.messages, c.found ? QStringList{} : QStringList{kNotConnected}) << c.name;
        EXPECT_EQ(host.lines, c.lines) << c.name;
        EXPECT_EQ(link.devicePath(), c.found ? boardPath : QString()) << c.name;
    }
}

TEST(BridgeDiscovery, TwoBridgesTheFirstIsUsed)
{
    sim::SimulatedBridge first;
    sim::SimulatedBridge::Options secondOptions;
    secondOptions.path = QStringLiteral("sim:second");
    sim::SimulatedBridge second(secondOptions);
    // Both boards listed, in this order, by one backend.
    struct Both : bridge::HidBackend {
        Both(bridge::HidBackend& a, bridge::HidBackend& b) : a(a), b(b) {}
        QList<bridge::HidDeviceInfo> enumerate(quint16 v, quint16 p) override
        {
            return a.enumerate(v, p) + b.enumerate(v, p);
        }
        std::unique_ptr<bridge::HidDevice> open(const QString& path, QString* error) override
        {
            return path == QStringLiteral("sim:second") ? b.open(path, error) : a.open(path, error);
        }
        bridge::HidBackend& a;
        bridge::HidBackend& b;
    } both(first, second);
    bridge::BridgeLink link(both);
    RecordingHost host(link);

    link.send(stopFrame(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.sending(); }, 5000));

    EXPECT_EQ(first.framesToChip(), QList<QByteArray>{stopFrame()});
    EXPECT_EQ(second.opens(), 0);
}

} // namespace
