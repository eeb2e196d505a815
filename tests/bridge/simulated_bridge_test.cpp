/*
 * Drives sim::SimulatedBridge through the HidDevice handles it opens and compares the codes read
 * back with the expected bytes. The usual round is to write a frame with writeFrame, move the
 * board's time with advanceClock, and collect what is due with drain. Since drain empties the
 * queue, a comparison covers just the codes that came due since the drain before it. The board's
 * own codes and the virtual chip's share one stream, so several checks look at how it starts, not
 * at the whole of it. Other tests read the board's history of reports, frames and events, or
 * unplug it under an open handle.
 */
#include "bridge/bridge_reports.h"
#include "protocol/frame.h"
#include "sim/simulated_bridge.h"
#include "support/hex_text.h"

#include <gtest/gtest.h>

namespace {

using State = sim::VirtualChip::State;

const QString kPath = QStringLiteral("sim:usb-spi-bridge");

// The board's time then moves by advanceClock, which is what lets the tests check the last
// millisecond before a code is due. A test that needs other options changes the returned copy.
sim::SimulatedBridge::Options manualClock()
{
    sim::SimulatedBridge::Options options;
    options.manualClock = true;
    return options;
}

// Returns void because ASSERT_EQ can only be used in a void function. A failed write ends this
// helper, not the test that called it.
void writeFrame(bridge::HidDevice& device, const QByteArray& frame)
{
    // The second argument is the index of the frame's last byte, not its length: 30 for a frame of
    // 31 bytes.
    for (const bridge::BridgeReport& report : bridge::cutFrame(frame, int(frame.size()) - 1))
        ASSERT_EQ(device.write(report.bytes), bridge::kReportSize);
}

// Everything due now, without waiting.
QByteArray drain(bridge::HidDevice& device)
{
    QByteArray codes;
    QByteArray report;
    // With a timeout of 0, read gives 0 when nothing is due and -1 on an unplugged board; either
    // one ends the loop.
    while (device.read(report, 0) > 0) {
        EXPECT_EQ(report.size(), 33);
        EXPECT_EQ(report[0], '\0');
        codes += report[1];
    }
    return codes;
}

// The board's own codes by the chip's state, followed by whatever the chip itself says; a chip
// of the same kind, fed the same frames at the same times, tells what that is.
TEST(SimulatedBridge, AnswersByTheChipsStateBeforeEachFrame)
{
    sim::SimulatedBridge board(manualClock());
    sim::VirtualChip twin;
    twin.powerOn(0);
    // Throws away what the twin says at power-up. The board's handle is opened after its own
    // power-up, so it never sees that code either.
    twin.takeOutput();
    QString error;
    std::unique_ptr<bridge::HidDevice> device = board.open(kPath, &error);
    ASSERT_TRUE(device) << error.toStdString();

    // One row of the session. advanceMs counts from the row before, and after is the chip's state
    // once the row's bytes have been taken in.
    struct Step {
        const char* name;
        qint64 advanceMs;
        QByteArray bytes;
        QByteArray boardCodes; // before the chip's own
        State after;
    };
    const QByteArray synthesis = frame::synthesis(1, "abcd");
    const QByteArray query = frame::control(frame::Command::StatusQuery);
    // The rows build on each other, so their order matters. A cut frame gets one 5E per report,
    // then a code for the state before it: AA idle, AB paused and, while speaking, AC, or AD for a
    // status query. The 62-byte frame (5 bytes around 57 of text) goes out as three reports, hence
    // 5E 5E 5E AA.
    const QList<Step> steps = {
        {"synthesis while idle", 0, synthesis, support::fromHex("5E AA"), State::Speaking},
        {"status query while speaking", 10, query, support::fromHex("5E AD"), State::Speaking},
        {"pause while speaking", 10, frame::control(frame::Command::Pause), support::fromHex("5E AC"),
         State::Paused},
        {"status query while paused", 10, query, support::fromHex("5E AB"), State::Paused},
        {"resume", 10, frame::control(frame::Command::Resume), support::fromHex("5E AB"), State::Speaking},
        {"end of speech", 5000, {}, {}, State::Idle},
        {"62 bytes while idle", 0, frame::synthesis(1, QByteArray(57, 'x')), support::fromHex("5E 5E 5E AA"),
         State::Speaking},
        {"two typed bytes, no acknowledgement", 0, support::fromHex("FD 00"), support::fromHex("AC"),
         State::Speaking},
        {"status query while idle", 60000, query, support::fromHex("5E AA"), State::Idle},
    };
    qint64 now = 0;
    for (const Step& s : steps) {
        board.advanceClock(s.advanceMs);
        now += s.advanceMs;
        twin.advance(now);
        // What the chip says because time has passed comes ahead of the board's codes for the new
        // frame, so the twin is advanced and emptied before it receives anything.
        QByteArray expected = twin.takeOutput() + s.boardCodes;
        if (!s.bytes.isEmpty()) {
            if (s.bytes.size() <= 3) {
                // A short report carries its three bytes; the board passes all three on.
                QByteArray report(bridge::kReportSize, '\0');
                // Byte 0 of the report stays zero and the typed bytes begin at 1: FD 00 becomes 00
                // FD 00 00 and so on, and the twin is given FD 00 00.
                std::copy(s.bytes.begin(), s.bytes.end(), report.begin() + 1);
                ASSERT_EQ(device->write(report), bridge::kReportSize);
                twin.receive(report.sliced(1, 3), now);
            } else {
                writeFrame(*device, s.bytes);
                twin.receive(s.bytes, now);
            }
        }
        // The chip's reaction to the frame itself comes last, behind the board's codes.
        expected += twin.takeOutput();
        EXPECT_EQ(drain(*device).toHex(' '), expected.toHex(' ')) << s.name;
        EXPECT_EQ(board.chipState(), s.after) << s.name;
    }
    // Nine rows, of which "end of speech" writes nothing. The 62-byte frame counts once although
    // it took three reports.
    EXPECT_EQ(board.framesToChip().size(), 8);
}

// The three settings are changed on one running board, so each part first lets time pass and
// drains what the part before it left behind.
TEST(SimulatedBridge, SlowAndSilentAcknowledgements)
{
    sim::SimulatedBridge board(manualClock());
    std::unique_ptr<bridge::HidDevice> device = board.open(kPath, nullptr);
    ASSERT_TRUE(device);
    // Five bytes around 26 of text make 31, which is cut into two reports and so earns two 5E.
    const QByteArray frame31 = frame::synthesis(1, QByteArray(26, 'x'));

    board.setAckDelayMs(40);
    writeFrame(*device, frame31);
    EXPECT_TRUE(drain(*device).isEmpty()); // later codes wait behind the late 0x5E
    board.advanceClock(39);
    EXPECT_TRUE(drain(*device).isEmpty());
    board.advanceClock(1);
    // By now the chip may have added codes of its own, so just the start is compared.
    EXPECT_TRUE(drain(*device).startsWith(support::fromHex("5E 5E AA")));

    // A busy board answers one report after the other.
    board.setAckDelayMs(0);
    board.setAckPaceMs(40);
    board.advanceClock(1000);
    drain(*device);
    writeFrame(*device, frame31);
    // The first 5E is due at once and the second 40 ms later, so 39 ms must give nothing and one
    // more must release it.
    EXPECT_EQ(drain(*device), support::fromHex("5E")); // the board's code waits behind the second
    board.advanceClock(39);
    EXPECT_TRUE(drain(*device).isEmpty());
    board.advanceClock(1);
    EXPECT_TRUE(drain(*device).startsWith(support::fromHex("5E")));
    // Both writes stand before both reads because writeFrame sends the whole frame before drain
    // reads anything.
    EXPECT_TRUE(board.traffic().join(QLatin1Char(',')).contains(QStringLiteral("W 00 FC,W 00 BC,R 5E,R 5E")))
        << board.traffic().join(QLatin1Char(',')).toStdString();
    board.setAckPaceMs(0);

    board.setSilent(true);
    // A minute is long enough for the speech to end, so the state code that follows is AA for
    // idle.
    board.advanceClock(60000);
    drain(*device);
    writeFrame(*device, frame31);
    const QByteArray codes = drain(*device);
    EXPECT_FALSE(codes.contains('\x5E'));
    EXPECT_TRUE(codes.startsWith('\xAA'));
}

// Each way of acknowledging, on the manual clock: the codes due at each moment after a frame of
// two full reports and a last one, written at 0.
TEST(SimulatedBridge, EachWayOfAcknowledging)
{
    using Acks = sim::SimulatedBridge::Acknowledgements;
    // The times in due must ascend, as the loop advances the clock by the difference between
    // neighbours.
    struct Case {
        const char* name;
        Acks acks;
        QList<std::pair<qint64, const char*>> due; // board time, the codes read by then
    };
    // The Acks values go by position. In "paced" the three 5E come at 10, 20 and 30, with AA right
    // behind the last. In "twice" two full reports give two 5E each, and the last report none. In
    // "in bursts" codes delayed by 5 ms are still held until 20.
    const QList<Case> cases = {
        {"every report", Acks{}, {{0, "5E 5E 5E AA"}}},
        {"full reports only", Acks{false}, {{0, "5E 5E AA"}}},
        {"never", Acks{true, true}, {{0, "AA"}}},
        {"late", Acks{true, false, 30}, {{29, ""}, {30, "5E 5E 5E AA"}}},
        {"paced", Acks{true, false, 0, 10}, {{9, ""}, {10, "5E"}, {20, "5E"}, {30, "5E AA"}}},
        {"twice", Acks{false, false, 0, 0, 2}, {{0, "5E 5E 5E 5E AA"}}},
        {"in bursts", Acks{true, false, 5, 0, 1, 20}, {{19, ""}, {20, "5E 5E 5E AA"}}},
    };
    for (const Case& c : cases) {
        sim::SimulatedBridge::Options options = manualClock();
        options.acknowledgements = c.acks;
        sim::SimulatedBridge board(options);
        std::unique_ptr<bridge::HidDevice> device = board.open(kPath, nullptr);
        ASSERT_TRUE(device) << c.name;
        // The variable may share its name with the namespace: before "::" the compiler looks up
        // only namespaces, types and templates.
        const QByteArray frame = frame::synthesis(1, QByteArray(60, 'x')); // 65 bytes
        writeFrame(*device, frame);
        qint64 now = 0;
        for (const auto& [at, codes] : c.due) {
            board.advanceClock(at - now);
            now = at;
            // The chip's own 0x41 follows the board's codes; only the board's are looked at.
            const QByteArray read = drain(*device);
            const QByteArray expected = support::fromHex(codes);
            // Every array starts with an empty one, so a moment at which nothing is due needs the
            // separate isEmpty check.
            EXPECT_TRUE(expected.isEmpty() ? read.isEmpty() : read.startsWith(expected))
                << c.name << " at " << at << ": " << read.toHex(' ').toStdString();
        }
        // However the reports are acknowledged, the chip gets the frame whole and once.
        EXPECT_EQ(board.framesToChip(), QList<QByteArray>{frame}) << c.name;
        EXPECT_EQ(board.acknowledgements(), c.acks) << c.name;
    }
}

// Every report written, every input report read and every frame handed to the chip, with times.
TEST(SimulatedBridge, LogsEachReportEachReadAndEachFrameWithItsTime)
{
    using Event = sim::SimulatedBridge::Event;
    sim::SimulatedBridge board(manualClock());
    std::unique_ptr<bridge::HidDevice> device = board.open(kPath, nullptr);
    ASSERT_TRUE(device);
    // The first report goes out at 100, so its 5E can be read at 107. The second, written at 107,
    // is not yet answered when the events are taken, which leaves four.
    board.setAckDelayMs(7);
    const QByteArray frame = frame::synthesis(1, QByteArray(30, 'x')); // 35 bytes: a full and a last report
    const QList<bridge::BridgeReport> reports = bridge::cutFrame(frame, int(frame.size()) - 1);
    board.advanceClock(100);
    ASSERT_EQ(device->write(reports[0].bytes), bridge::kReportSize);
    board.advanceClock(7);
    QByteArray input;
    ASSERT_EQ(device->read(input, 0), 33);
    ASSERT_EQ(device->write(reports[1].bytes), bridge::kReportSize);

    const QList<Event> events = board.events();
    // An ASSERT, because the lines below index the list up to 3.
    ASSERT_EQ(events.size(), 4);
    const QList<std::pair<qint64, Event::Kind>> expected = {{100, Event::Kind::Written},
                                                            {107, Event::Kind::Read},
                                                            {107, Event::Kind::Written},
                                                            {107, Event::Kind::ToChip}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].ms, expected[i].first) << i;
        EXPECT_EQ(events[i].kind, expected[i].second) << i;
    }
    EXPECT_EQ(events[0].bytes, reports[0].bytes);
    // A Read event holds the code alone, not the 33 bytes of the input report.
    EXPECT_EQ(events[1].bytes, support::fromHex("5E"));
    EXPECT_EQ(events[2].bytes, reports[1].bytes);
    EXPECT_EQ(events[3].bytes, frame);
    // The traffic has three entries for four events: the frame handed to the chip is not among
    // them.
    EXPECT_EQ(board.traffic(), (QStringList{"W 00 FC", "R 5E", "W 00 BC"}));
}

TEST(SimulatedBridge, UnplugAndPlugAgain)
{
    sim::SimulatedBridge board(manualClock());
    std::unique_ptr<bridge::HidDevice> old = board.open(kPath, nullptr);
    ASSERT_TRUE(old);
    EXPECT_EQ(board.enumerate(bridge::kBridgeVendorId, bridge::kBridgeProductId).size(), 1);
    EXPECT_TRUE(board.enumerate(bridge::kBridgeVendorId, 0x0003).isEmpty());

    board.unplug();
    QByteArray report;
    // A lost board gives -1, which a caller can tell from the 0 of a read with nothing due.
    EXPECT_EQ(old->read(report, 0), -1);
    EXPECT_EQ(old->write(QByteArray(33, '\0')), -1);
    EXPECT_FALSE(old->lastError().isEmpty());
    EXPECT_TRUE(board.enumerate(bridge::kBridgeVendorId, bridge::kBridgeProductId).isEmpty());
    QString error;
    EXPECT_FALSE(board.open(kPath, &error));
    EXPECT_FALSE(error.isEmpty());

    board.plug();
    EXPECT_EQ(old->read(report, 0), -1); // a handle from before stays dead
    std::unique_ptr<bridge::HidDevice> fresh = board.open(kPath, nullptr);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(drain(*fresh).isEmpty()); // the power-up code came before the open
    writeFrame(*fresh, frame::control(frame::Command::Stop));
    EXPECT_TRUE(drain(*fresh).startsWith(support::fromHex("5E AA")));
    // The dead handle still counts as open until it is destroyed.
    EXPECT_EQ(board.openDevices(), 2);
    old.reset();
    EXPECT_EQ(board.openDevices(), 1);
}

} // namespace

// The console's board keeps no history, so days of playback over the bridge hold no memory for
// it; the answers are the same either way.
TEST(SimulatedBridge, KeepsNoHistoryWhenAskedNotTo)
{
    // Both rounds must read the same codes; what differs is how much the board can tell
    // afterwards.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "history kept" : "history not kept");
        sim::SimulatedBridge::Options options = manualClock();
        options.keepHistory = keep;
        sim::SimulatedBridge board(options);
        QString error;
        std::unique_ptr<bridge::HidDevice> device = board.open(kPath, &error);
        ASSERT_TRUE(device) << error.toStdString();
        writeFrame(*device, frame::synthesis(1, QByteArray(57, 'x')));
        EXPECT_EQ(drain(*device), support::fromHex("5E 5E 5E AA 41"));
        EXPECT_EQ(board.reportsReceived().size(), keep ? 3 : 0);
        EXPECT_EQ(board.framesToChip().size(), keep ? 1 : 0);
        EXPECT_EQ(board.traffic().size(), keep ? 8 : 0); // three written, five read
    }
}
