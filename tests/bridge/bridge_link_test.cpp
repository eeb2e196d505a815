#include "bridge/bridge_link.h"
#include "bridge_test_support.h"
#include "protocol/frame.h"
#include "sim/simulated_bridge.h"
#include "support/hex_text.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using bridge_test::RecordingHost;
using bridge_test::ScriptedBackend;
using bridge_test::ScriptedDevice;

const QString kNotConnected = QStringLiteral("USB连接失败");
const QString kOperationFailed = QStringLiteral("操作失败请先联接");
const QString kNoAnswer = QStringLiteral("USB桥无应答，本帧余下部分已放弃");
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

// The bridge board and the console's side of it.
struct Rig {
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

TEST(BridgeSend, LongFrameGoesAsSixteenAcknowledgedReportsAndALastOne)
{
    Rig rig;
    QList<qsizetype> writtenAtAck;
    rig.host.onAck = [&](int) { writtenAtAck << rig.board.reportsReceived().size(); };
    const QByteArray frame = synthesisOf(frame::kBridgeMaxTextBytes);
    ASSERT_EQ(frame.size(), 517);

    rig.sendAll(frame);

    EXPECT_EQ(rig.board.reportsReceived(), reportBytes(frame));
    // Report k + 1 went out only after the 0x5E for report k had been read (the board's 0x5E
    // for the last report, the 17th, may come while the event loop still runs).
    QList<qsizetype> oneByOne;
    for (int k = 1; k <= 16; ++k)
        oneByOne << k;
    ASSERT_GE(writtenAtAck.size(), 16);
    EXPECT_EQ(writtenAtAck.first(16), oneByOne);
    EXPECT_EQ(rig.link.awaitingAck(), false);
    EXPECT_TRUE(rig.host.messages.isEmpty());
    EXPECT_EQ(rig.board.framesToChip(), QList<QByteArray>{frame});

    // The board's answer to the whole frame and the chip's own come in as they arrive.
    ASSERT_TRUE(rig.waitUntil([&] { return rig.host.lines.size() >= 2 && rig.host.acks >= 17; }));
    EXPECT_EQ(rig.host.lines.first(2), (QStringList{QStringLiteral("<-0xAA接收成功，芯片原状态空闲"),
                                                    QStringLiteral("<-0x41  接收成功")}));
    EXPECT_EQ(rig.host.acks, 17);
    EXPECT_EQ(writtenAtAck.last(), 17);
}

TEST(BridgeSend, UnpluggedBeforeASendOneMessageOneLineNothingSent)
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
        Rig rig;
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

TEST(BridgeSend, UnpluggedDuringTheWaitAbandonsTheFrame)
{
    Rig rig;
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

TEST(BridgeSend, UnpluggedBetweenReportsAbandonsTheFrame)
{
    Rig rig;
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

TEST(BridgeSend, SilentBridgeEndsTheWaitOncePerFrame)
{
    Rig rig;
    rig.link.setAckTimeoutMs(30);
    rig.board.setSilent(true);
    // A frame sent during the wait is tried on its own after the first is given up.
    rig.host.onMessage = [&] {
        if (rig.host.messages.size() == 1)
            rig.send(synthesisOf(40));
    };
    const QByteArray closing = support::fromHex("00 BC") + QByteArray(31, '\0');

    rig.sendAll(synthesisOf(512));

    // The first full report of each frame, then an empty last report that closes it on the board.
    const QList<QByteArray> reports = rig.board.reportsReceived();
    ASSERT_EQ(reports.size(), 4);
    EXPECT_EQ(reports[1], closing);
    EXPECT_EQ(reports[3], closing);
    EXPECT_EQ(rig.host.messages, (QStringList{kNotConnected, kNotConnected}));
    // The board still answers the closed remains (0xAA); only the console's own lines count here.
    EXPECT_EQ(rig.host.ownLines(), (QStringList{kOperationFailed, kNoAnswer, kOperationFailed, kNoAnswer}));
    EXPECT_EQ(rig.link.awaitingAck(), false);

    // The bridge answers again: the next frame reaches the chip whole and alone.
    rig.board.setSilent(false);
    rig.sendAll(stopFrame());
    EXPECT_EQ(rig.board.framesToChip().last(), stopFrame());
    EXPECT_EQ(rig.host.messages.size(), 2);
}

TEST(BridgeSend, SlowBridgeWithinTheBound)
{
    Rig rig;
    rig.link.setAckTimeoutMs(5000);
    rig.board.setAckDelayMs(15);
    const QByteArray frame = synthesisOf(100);

    rig.sendAll(frame);

    EXPECT_EQ(rig.board.framesToChip(), QList<QByteArray>{frame});
    EXPECT_TRUE(rig.host.messages.isEmpty());
}

TEST(BridgeSend, PluggedInLaterIsFoundAtTheNextWrite)
{
    Rig rig;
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

TEST(BridgeSend, OneOpenDeviceBetweenWritesAndAfterReplugging)
{
    Rig rig;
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

TEST(BridgeSend, FramesSentDuringTheWaitAreHeldBackAndFollowInOrder)
{
    Rig rig;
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

TEST(BridgeSend, AbortEndsTheWaitAndDropsHeldFrames)
{
    Rig rig;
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

TEST(BridgeSend, SendReturnsAtOnceAndClosingEndsTheWait)
{
    Rig rig;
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

TEST(BridgeSend, ALate0x5EDoesNotReleaseTheNextFrame)
{
    ScriptedDevice device;
    ScriptedBackend backend(device);
    bridge::BridgeLink link(backend);
    RecordingHost host(link);
    link.setAckTimeoutMs(60000);
    ASSERT_TRUE(link.discover());
    // A 0x5E for nothing written releases nothing.
    device.pushCode(0x5E);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.acks == 1; }, 5000));

    // A frame of one last report, and behind it one of two full reports and a last one. The
    // board answers the first frame's last report only after the second frame has begun.
    const QByteArray next = synthesisOf(57);
    link.send(stopFrame(), 3);
    link.send(next, int(next.size()) - 1);
    ASSERT_EQ(device.written.size(), 2);
    for (int k = 1; k <= 3; ++k) {
        device.pushCode(0x5E);
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.acks == 1 + k; }, 5000));
        // The late answer pays for the stop frame's last report; each full report waits for its own.
        EXPECT_EQ(device.written.size(), 2 + (k - 1)) << "after 0x5E number " << k;
    }
    EXPECT_EQ(device.written, reportBytes(stopFrame()) + reportBytes(next));
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST(BridgeSend, ABusyBoardAnswersFramesBackToBackLateAndEachFullReportWaitsForItsOwn)
{
    Rig rig;
    rig.board.setAckDelayMs(40);
    rig.board.setAckPaceMs(40);
    rig.send(stopFrame());
    rig.sendAll(synthesisOf(57));
    ASSERT_TRUE(rig.waitUntil([&] { return rig.board.traffic().count(QStringLiteral("R 5E")) == 4; }));

    QStringList exchange; // the writes and the acknowledgements, the chip's codes left out
    for (const QString& entry : rig.board.traffic())
        if (entry.startsWith(QLatin1Char('W')) || entry == QStringLiteral("R 5E"))
            exchange << entry;
    EXPECT_EQ(exchange,
              (QStringList{"W 00 BC", "W 00 FC", "R 5E", "R 5E", "W 00 FC", "R 5E", "W 00 BC", "R 5E"}));
    EXPECT_EQ(rig.board.framesToChip(), (QList<QByteArray>{stopFrame(), synthesisOf(57)}));
    EXPECT_TRUE(rig.host.messages.isEmpty());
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
    sim::SimulatedBridge second(sim::SimulatedBridge::Options{{}, false, QStringLiteral("sim:second")});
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
