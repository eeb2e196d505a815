// The pairing of replies with frames, the chip's state and the figures, walked through whole
// sessions given as steps with their times.

#include "session/chip_status.h"
#include "session/session_record.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <string>
#include <vector>

namespace {

using session::ChipState;
using session::Micros;
using session::SessionRecord;
using session::Verdict;

// Feeds session::SessionRecord hand-written times in microseconds and checks what it reports back:
// verdicts, chip state, which frame each reply goes to, deadlines, figures and the Chinese status
// texts. The table kCases is played step by step by the Pairing test, with frameOf() supplying the
// bytes and ms() the times. The other tests drive a record directly, mostly for figures that need
// exact arithmetic. The pattern throughout is to send a frame, give replies or let time expire,
// and then read the record.
constexpr Micros ms(double v)
{
    // Fractions of a millisecond survive, so 511.5 becomes 511'500 µs and can fall between replies
    // at 511 and 512 ms.
    return Micros(v * 1000);
}

// Frames as the console writes them; the wire constants restated on purpose.
QByteArray frameOf(int command)
{
    // The length 0006 counts the command byte, the byte after it and four text bytes. With the
    // three bytes before them the frame is 9 bytes, which a later test checks. fromHex skips the
    // space.
    if (command == 0x01)
        return QByteArray::fromHex("FD000601 01C4E3BAC3");
    // This command carries one operand byte, so the length is 2.
    if (command == 0x32)
        return QByteArray::fromHex("FD00023211");
    // The remaining commands travel alone: length 1, then the command byte. For 0xFF the cast may
    // give a negative char, but the byte appended is still FF.
    return QByteArray::fromHex("FD0001") + char(command);
}

// One action of a session. The fields are filled in this order by the braces in kCases; a kind
// that has no use for a field ignores it.
struct Step {
    enum Kind { Send, SendBridge, WireEnd, Reply, Expire, Link, Clear } kind;
    int value;         // command, reply code, frame index
    double atMs;       // when
    double wireMs = 0; // Send: the estimated wire end after atMs
};

// What must hold once the last step has run; states in between are not compared.
struct Expect {
    // One verdict per frame in the order sent, so the length also checks how many frames the
    // record holds.
    std::vector<Verdict> verdicts;
    ChipState state;
    // A reply that belongs to no frame appears as -1.
    std::vector<int> pairedWith; // what each Reply step returned, in order
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    Expect expect;
};

using S = Step;
constexpr auto A = Verdict::Accepted;
constexpr auto R = Verdict::Refused;
constexpr auto U = Verdict::Unanswered;
constexpr auto P = Verdict::Pending;

// A frame has one second from its wire end: ending at 10 ms, it is unanswered at 1010. No Expire
// step is needed for that. In the case of the late answer, frame 0 ends at 5 and is due at 1005,
// so the 41 at 1600 goes to frame 1. A 4F belongs to the speech it ends, not to the newest frame,
// which is why pause and resume give {0, 1, 2, 0}. After a status query, though, 4E or 4F is the
// query's own second reply.
const std::vector<Case> kCases{
    {"synthesis taken, then idle",
     {{S::Send, 0x01, 0, 10}, {S::Reply, 0x41, 15}, {S::Reply, 0x4F, 3015}},
     {{A}, ChipState::Idle, {0, 0}}},
    {"refused frame leaves the state unknown",
     {{S::Send, 0x01, 0, 10}, {S::Reply, 0x45, 12}},
     {{R}, ChipState::Unknown, {0}}},
    {"no answer within a second of the wire end",
     {{S::Send, 0x01, 0, 10}, {S::Expire, 0, 1009}, {S::Expire, 0, 1010}},
     {{U}, ChipState::NoAnswer, {}}},
    {"an answer after the bound goes to the next frame",
     {{S::Send, 0x02, 0, 5}, {S::Send, 0x02, 1500, 5}, {S::Reply, 0x41, 1600}},
     {{U, A}, ChipState::Idle, {1}}},
    {"answers go to the frames in order",
     {{S::Send, 0x01, 0, 10}, {S::Send, 0x03, 1, 10}, {S::Reply, 0x41, 20}, {S::Reply, 0x41, 21}},
     {{A, A}, ChipState::Paused, {0, 1}}},
    {"a long frame at a slow line is neither slow nor unanswered",
     {{S::Send, 0x01, 0, 8533}, {S::Expire, 0, 5000}, {S::Reply, 0x41, 8600}},
     {{A}, ChipState::Speaking, {0}}},
    {"status query answered speaking",
     {{S::Send, 0x21, 0, 4}, {S::Reply, 0x41, 5}, {S::Reply, 0x4E, 6}},
     {{A}, ChipState::Speaking, {0, 0}}},
    {"status query answered idle",
     {{S::Send, 0x21, 0, 4}, {S::Reply, 0x41, 5}, {S::Reply, 0x4F, 6}},
     {{A}, ChipState::Idle, {0, 0}}},
    {"pause and resume, then the synthesis ends",
     {{S::Send, 0x01, 0, 10},
      {S::Reply, 0x41, 11},
      {S::Send, 0x03, 500, 4},
      {S::Reply, 0x41, 505},
      {S::Send, 0x04, 900, 4},
      {S::Reply, 0x41, 905},
      {S::Reply, 0x4F, 2000}},
     {{A, A, A}, ChipState::Idle, {0, 1, 2, 0}}},
    {"a status query while paused finds it not idle",
     {{S::Send, 0x01, 0, 10},
      {S::Reply, 0x41, 11},
      {S::Send, 0x03, 50, 4},
      {S::Reply, 0x41, 55},
      {S::Send, 0x21, 60, 4},
      {S::Reply, 0x41, 65},
      {S::Reply, 0x4E, 66}},
     {{A, A, A}, ChipState::Paused, {0, 1, 2, 2}}},
    {"paused",
     {{S::Send, 0x01, 0, 10}, {S::Reply, 0x41, 11}, {S::Send, 0x03, 50, 4}, {S::Reply, 0x41, 55}},
     {{A, A}, ChipState::Paused, {0, 1}}},
    {"silence in standby is standby",
     {{S::Send, 0x22, 0, 4}, {S::Reply, 0x41, 5}, {S::Send, 0x01, 100, 10}, {S::Expire, 0, 2000}},
     {{A, U}, ChipState::Standby, {0}}},
    {"wake-up completes with 4A",
     {{S::Send, 0xFF, 0, 4}, {S::Reply, 0x41, 5}, {S::Reply, 0x4A, 300}},
     {{A}, ChipState::Idle, {0, 0}}},
    {"version answered by its text",
     {{S::Send, 0x58, 0, 4}, {S::Reply, 0x53, 6}},
     {{A}, ChipState::Unknown, {0}}},
    {"stop",
     {{S::Send, 0x01, 0, 10}, {S::Reply, 0x41, 11}, {S::Send, 0x02, 50, 4}, {S::Reply, 0x41, 55}},
     {{A, A}, ChipState::Idle, {0, 1}}},
    {"bridge: no deadline before the last report",
     {{S::SendBridge, 0x01, 0}, {S::Expire, 0, 5000}, {S::WireEnd, 0, 5100}, {S::Reply, 0xAA, 5150}},
     {{A}, ChipState::Speaking, {0}}},
    {"bridge: unanswered after its last report",
     {{S::SendBridge, 0x01, 0}, {S::WireEnd, 0, 100}, {S::Expire, 0, 1100}},
     {{U}, ChipState::NoAnswer, {}}},
    {"bridge: hardware query says playing",
     {{S::SendBridge, 0x21, 0}, {S::Reply, 0xAD, 30}},
     {{P}, ChipState::Speaking, {0}}},
    {"a reply clears the silence",
     {{S::Send, 0x01, 0, 10}, {S::Expire, 0, 1100}, {S::Send, 0x01, 1200, 10}, {S::Reply, 0x41, 1215}},
     {{U, A}, ChipState::Speaking, {1}}},
    {"power-on before any frame", {{S::Reply, 0x4A, 0}}, {{}, ChipState::Idle, {-1}}},
    {"a stray reply stays with the newest frame",
     {{S::Send, 0x02, 0, 4}, {S::Reply, 0x41, 5}, {S::Reply, 0x41, 6}},
     {{A}, ChipState::Idle, {0, 0}}},
    {"codes outside the table are not replies",
     {{S::Send, 0x02, 0, 4}, {S::Reply, 0x00, 5}, {S::Reply, 0x5E, 6}},
     {{P}, ChipState::Unknown, {-1, -1}}},
    {"port changed: unknown, the waiting frame unanswered",
     {{S::Send, 0x01, 0, 10}, {S::Reply, 0x41, 11}, {S::Send, 0x02, 20, 4}, {S::Link, 0, 30}},
     {{A, U}, ChipState::Unknown, {0}}},
};

// Holds nothing of its own; each Case becomes a separate test with a fresh record, so no state
// passes from one session to the next.
class Pairing : public testing::TestWithParam<Case> {};

TEST_P(Pairing, Session)
{
    const Case& c = GetParam();
    SessionRecord record;
    std::vector<int> paired;
    for (const Step& s : c.steps) {
        const Micros at = ms(s.atMs);
        switch (s.kind) {
        case Step::Send:
            // The third argument is the wall-clock time, which no case looks at. The fourth is
            // absolute, so a Send at 1500 with wireMs 5 passes 1505 ms.
            record.sent(frameOf(s.value), at, 0, at + ms(s.wireMs));
            break;
        case Step::SendBridge:
            // Without a wire end the frame has no deadline yet. It gets one when a WireEnd step
            // reports the end, so an Expire at 5000 before that leaves it waiting.
            record.sent(frameOf(s.value), at, 0, std::nullopt);
            break;
        case Step::WireEnd:
            // Here the value is the index of the frame whose bytes have left, not a command.
            record.wireEnded(s.value, at);
            break;
        case Step::Reply:
            // The returned index is kept for every reply, including -1, so pairedWith must have an
            // entry for each Reply step.
            paired.push_back(int(record.replied(std::uint8_t(s.value), at)));
            break;
        case Step::Expire:
            record.expire(at);
            break;
        case Step::Link:
            // Takes no time, so the step's atMs has no effect. Frames still waiting become
            // unanswered and the chip's state becomes unknown.
            record.linkChanged();
            break;
        case Step::Clear:
            record.clear();
            break;
        }
    }
    std::vector<Verdict> verdicts;
    for (qsizetype i = 0; i < record.size(); ++i)
        verdicts.push_back(record.frame(i).verdict);
    EXPECT_EQ(verdicts, c.expect.verdicts);
    EXPECT_EQ(record.state(), c.expect.state);
    EXPECT_EQ(paired, c.expect.pairedWith);
}

// GoogleTest accepts only ASCII letters, digits and underscores in these names, and they must be
// unique. Two cases whose names differ only in punctuation would therefore collide.
INSTANTIATE_TEST_SUITE_P(Record, Pairing, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // isalnum is undefined for negative values other than EOF, hence the cast. A name such as
    // "bridge: unanswered" comes out as "bridge__unanswered".
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// Acceptance runs from the wire end to the 41, and speech from the 41 to the 4F. The 8.5 s on the
// line therefore appear in neither figure.
TEST(SessionRecord, FiguresFromTheWireEnd)
{
    SessionRecord record;
    // 4096 bytes at 4800 baud: 8.533 s on the line.
    const Micros wire = session::lineMicros(4096, 4800);
    // Ten bits go on the line for each byte: 4096 * 10 / 4800 = 8.533333 s, with the fraction of a
    // microsecond dropped.
    EXPECT_EQ(wire, 8'533'333);
    record.sent(frameOf(0x01), ms(100), 1'700'000'000'000, ms(100) + wire, u"你好世界，这是一段很长的文本");
    record.replied(0x41, ms(100) + wire + ms(12));
    record.replied(0x4F, ms(100) + wire + ms(12) + ms(3250));

    const session::Frame f = record.frame(0);
    // The label is taken from the text given to sent(), not from the frame's bytes, which hold
    // only four bytes of text.
    EXPECT_EQ(f.label, QStringLiteral("你好世界，这是一")); // the first kLabelUnits characters
    // The size of the frame itself; the 4096 above only serves to compute a long wire time.
    EXPECT_EQ(f.bytes, 9u);
    EXPECT_EQ(f.wallMs, 1'700'000'000'000);
    EXPECT_EQ(f.acceptMicros(), ms(12));
    EXPECT_EQ(f.spokenMicros(), ms(3250));
    // Asserted rather than expected, because the next lines dereference it.
    ASSERT_TRUE(record.lastSpoken());
    EXPECT_EQ(record.lastSpoken()->accept, ms(12));
    EXPECT_EQ(record.lastSpoken()->spoken, ms(3250));
    // Acceptance is shown in whole milliseconds and speech in seconds with two decimals, so 3250
    // ms reads 3.25.
    EXPECT_EQ(session::lastFrameText(record), QStringLiteral("上一帧：接收 12 ms，播音 3.25 秒"));
    EXPECT_EQ(record.replies(0).size(), 2);
}

TEST(SessionRecord, AnswerBeforeTheEstimatedEndKeepsTheEstimate)
{
    // A far end faster than the line's stated speed answers before the estimated end: the
    // record keeps both times as they were, acceptance negative, and speech counts from the 41.
    SessionRecord record;
    record.sent(frameOf(0x01), 0, 0, ms(100));
    record.replied(0x41, ms(2));
    record.replied(0x4F, ms(502));
    const session::Frame f = record.frame(0);
    EXPECT_EQ(f.wireEnd, ms(100));
    // 2 - 100 = -98 ms: the difference is not clamped to zero, and the wire end is not moved back
    // to the answer.
    EXPECT_EQ(f.acceptMicros(), ms(-98));
    EXPECT_EQ(f.spokenMicros(), ms(500));
    ASSERT_TRUE(f.answer);
    EXPECT_EQ(f.answer->at, ms(2));
}

// The 41 of the second synthesis makes frame 1 the one speaking, so the 4F at 1111 ends frame 1
// and gives it 1111 - 111 = 1000 ms. Frame 0 must not receive that end.
TEST(SessionRecord, ReplacedSpeechKeepsNoEnd)
{
    SessionRecord record;
    record.sent(frameOf(0x01), 0, 0, ms(10));
    record.replied(0x41, ms(11));
    record.sent(frameOf(0x01), ms(100), 0, ms(110));
    record.replied(0x41, ms(111));
    EXPECT_EQ(record.replied(0x4F, ms(1111)), 1);
    EXPECT_FALSE(record.frame(0).end);
    EXPECT_EQ(record.frame(1).spokenMicros(), ms(1000));
}

// The 41 is the frame's answer and the 4F its end, while the 4E fits neither. The list must still
// put all three in order of time.
TEST(SessionRecord, RepliesOfAFrameInTheirOrder)
{
    SessionRecord record;
    record.sent(frameOf(0x01), 0, 0, ms(10));
    record.replied(0x41, ms(11));
    record.replied(0x4E, ms(12)); // not asked for: kept with the newest frame
    record.replied(0x4F, ms(900));
    const QList<session::Reply> replies = record.replies(0);
    // A shorter list would make the indexing below go out of range, so the test stops here
    // instead.
    ASSERT_EQ(replies.size(), 3);
    EXPECT_EQ(replies[0], (session::Reply{ms(11), 0x41}));
    EXPECT_EQ(replies[1], (session::Reply{ms(12), 0x4E}));
    EXPECT_EQ(replies[2], (session::Reply{ms(900), 0x4F}));
}

TEST(SessionRecord, AFloodOfRepliesIsCountedAndWalkedWithoutCopyingIt)
{
    // A chip flooding the line: the answer, then 41s that fit no frame, and the 4F among them.
    SessionRecord record;
    record.sent(frameOf(0x01), 0, 0, ms(10));
    record.replied(0x41, ms(11));
    // The replies come 1 ms apart from 12 to 1011 ms, with the 4F at 12 + 500 = 512. Together with
    // the answer at 11 they make 1001.
    for (int i = 0; i < 1000; ++i)
        record.replied(i == 500 ? 0x4F : 0x41, ms(12 + i));
    EXPECT_EQ(record.replyCount(0), 1001);
    EXPECT_EQ(record.replies(0).size(), 1001);
    // The second argument limits how many replies are returned, counted from the earliest: those
    // at 11, 12 and 13 ms.
    const QList<session::Reply> first = record.replies(0, 3);
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first[0], (session::Reply{ms(11), 0x41}));
    EXPECT_EQ(first[2], (session::Reply{ms(13), 0x41}));
    // replyFrom() gives the first reply at or after a time. A time equal to a reply's finds that
    // reply, one microsecond later finds the next, and after the last at 1011 ms there is none.
    const struct {
        Micros from;
        std::optional<session::Reply> first;
    } walks[] = {
        {0, session::Reply{ms(11), 0x41}},
        {ms(11) + 1, session::Reply{ms(12), 0x41}},
        {ms(511.5), session::Reply{ms(512), 0x4F}},
        {ms(1011), session::Reply{ms(1011), 0x41}},
        {ms(1011) + 1, std::nullopt},
    };
    // The start time is printed on failure, since the rows carry no name.
    for (const auto& w : walks)
        EXPECT_EQ(record.replyFrom(0, w.from), w.first) << w.from;
}

TEST(SessionRecord, KeptStraysAreTheNewestAndTheDroppedAreCountedWithTheirFrames)
{
    // A listener's record against a flooding chip: of the replies that fit no slot it keeps the
    // newest few; what it dropped still counts, with the frame it belonged to.
    SessionRecord record;
    // The limit of four covers the whole record, not each frame. Strays arrive at 20 to 24 ms for
    // frame 0 and at 200 to 202 for frame 1; those at 24, 200, 201 and 202 stay and the four
    // oldest go.
    record.keepStrays(4);
    record.sent(frameOf(0x01), 0, 0, ms(10));
    record.replied(0x41, ms(11));
    for (int i = 0; i < 5; ++i)
        record.replied(0x41, ms(20 + i)); // strays of frame 0
    record.sent(frameOf(0x21), ms(100), 0, ms(101));
    record.replied(0x41, ms(102));
    for (int i = 0; i < 3; ++i)
        record.replied(0x41, ms(200 + i)); // strays of frame 1
    EXPECT_EQ(record.strays(), 8);
    EXPECT_EQ(record.droppedStrays(), 4);
    // One answer and five strays, although four of the strays are no longer held. Counts include
    // what was dropped; the lists below cannot.
    EXPECT_EQ(record.replyCount(0), 6);
    EXPECT_EQ(record.replyCount(1), 4);
    const QList<session::Reply> first = record.replies(0);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0], (session::Reply{ms(11), 0x41}));
    EXPECT_EQ(first[1], (session::Reply{ms(24), 0x41}));
    EXPECT_EQ(record.replies(1).size(), 4);
    // The strays at 20 to 23 ms are gone, so the search from 12 ms lands on the one at 24.
    EXPECT_EQ(record.replyFrom(0, ms(12)), (session::Reply{ms(24), 0x41}));
    // The memory stays put however long the flood goes on.
    for (int i = 0; i < 1000; ++i)
        record.replied(0x41, ms(300 + i));
    // Measured only after a thousand further strays, so that growth while storage first fills does
    // not count against the record.
    const std::size_t bytes = record.memoryBytes();
    for (int i = 0; i < 100'000; ++i)
        record.replied(0x41, ms(2000 + i));
    EXPECT_EQ(record.memoryBytes(), bytes);
    // The earlier 4 replies plus 1000 and 100'000 more.
    EXPECT_EQ(record.replyCount(1), 101'004);
    // Strays now number 8 + 101'000 = 101'008, of which four are kept. That this equals the reply
    // count above is a coincidence of the numbers.
    EXPECT_EQ(record.droppedStrays(), 101'004);
}
TEST(SessionRecord, DeadlineOfTheOldestWaitingFrame)
{
    // The argument is the time allowed after the wire end, 2000 ms here in place of the default
    // second.
    SessionRecord record(ms(2000));
    EXPECT_FALSE(record.nextDeadline());
    record.sent(frameOf(0x02), 0, 0, ms(5));
    record.sent(frameOf(0x02), ms(10), 0, ms(15));
    // The first frame's wire end at 5 plus 2000; the second frame is not due until 2015.
    EXPECT_EQ(record.nextDeadline(), ms(2005));
    // The bound is exact: nothing expires one millisecond early, and at 2005 itself the frame
    // does. The return value tells whether a frame expired.
    EXPECT_FALSE(record.expire(ms(2004)));
    EXPECT_TRUE(record.expire(ms(2005)));
    EXPECT_EQ(record.nextDeadline(), ms(2015));
    EXPECT_EQ(record.oldestOpen(), 1);
}

// Frames and their numbering belong to the log and go with clear(). The chip does not stop for it,
// so its state and the start of the running speech must be kept outside the frames.
TEST(SessionRecord, ClearForgetsFramesButNotTheChip)
{
    SessionRecord record;
    record.sent(frameOf(0x01), 0, 0, ms(10));
    record.replied(0x41, ms(20));
    record.clear();
    EXPECT_EQ(record.size(), 0);
    EXPECT_EQ(record.clears(), 1u);
    EXPECT_EQ(record.state(), ChipState::Speaking);
    // Speech began with the 41 at 20 ms, and 1520 - 20 gives 1.5 s, although its frame is gone.
    EXPECT_EQ(session::chipStateText(record, ms(1520)), QStringLiteral("芯片：播音中 1.5 秒"));
    // The speech that was going on still ends with its figures.
    EXPECT_EQ(record.replied(0x4F, ms(2020)), -1);
    // The 4F had no frame to go to, hence the -1, yet it closes the speech: 2020 - 20 = 2000 ms.
    ASSERT_TRUE(record.lastSpoken());
    EXPECT_EQ(record.lastSpoken()->spoken, ms(2000));
    EXPECT_EQ(record.state(), ChipState::Idle);
    // Numbering starts again.
    EXPECT_EQ(record.sent(frameOf(0x02), ms(3000), 0, ms(3004)), 0);
}

TEST(ChipStatus, Texts)
{
    // Each row sends one frame whose wire end is at 4 ms, gives its replies and compares the whole
    // field.
    struct Row {
        std::vector<std::pair<int, int>> replies; // after one frame of this command: code
        int command;
        const char* text;
    };
    const std::vector<Row> rows{
        {{}, 0x02, "芯片：未知  上一帧：尚无应答"},
        {{{0x41, 5}}, 0x02, "芯片：空闲  上一帧：接收 1 ms"},
        {{{0x41, 5}}, 0x01, "芯片：播音中 2.0 秒  上一帧：接收 1 ms，播音未结束"},
        {{{0x41, 5}, {0x41, 6}}, 0x03, "芯片：未知  上一帧：接收 1 ms"}, // a pause of nothing known to speak
        {{{0x41, 5}}, 0x22, "芯片：待机  上一帧：接收 1 ms"},
        {{{0x45, 5}}, 0x01, "芯片：未知  上一帧：接收失败"},
    };
    for (const Row& row : rows) {
        SessionRecord record;
        record.sent(frameOf(row.command), 0, 0, ms(4));
        for (const auto& [code, at] : row.replies)
            record.replied(std::uint8_t(code), ms(at));
        // Read at 2005 ms, so speech that began with the 41 at 5 shows 2.0 s. Acceptance is 5 - 4
        // = 1 ms.
        EXPECT_EQ(session::chipFieldText(record, ms(2005)), QString::fromUtf8(row.text)) << row.text;
    }
    SessionRecord silent;
    silent.sent(frameOf(0x02), 0, 0, ms(4));
    // The wire end at 4 plus the default second: the first moment at which the frame counts as
    // unanswered.
    silent.expire(ms(1004));
    EXPECT_EQ(session::chipFieldText(silent, ms(1004)), QStringLiteral("芯片：无应答  上一帧：无应答"));
    // Before the first frame the field holds the chip's part alone, without the part on the last
    // frame.
    EXPECT_EQ(session::chipFieldText(SessionRecord(), 0), QStringLiteral("芯片：未知")); // no frame yet

    SessionRecord spoken;
    spoken.sent(frameOf(0x01), 0, 0, ms(4));
    spoken.replied(0x41, ms(16));
    spoken.replied(0x4F, ms(1016));
    EXPECT_EQ(session::chipFieldText(spoken, ms(2000)),
              QStringLiteral("芯片：空闲  上一帧：接收 12 ms，播音 1.00 秒"));
}

TEST(ChipStatus, TheLastFrameIsTheFrameSentLast)
{
    // A text spoken to its 4F, then 停止: 上一帧 told the spoken text's figures until the next
    // 4F, two frames later; it tells the stop's.
    SessionRecord record;
    record.sent(frameOf(0x01), 0, 0, ms(4));
    record.replied(0x41, ms(16));
    record.replied(0x4F, ms(1016));
    EXPECT_EQ(session::lastFrameText(record), QStringLiteral("上一帧：接收 12 ms，播音 1.00 秒"));
    record.sent(frameOf(0x01), ms(2000), 0, ms(2004));
    // Sending alone switches the text to the new frame; the finished speech's figures do not
    // linger while its answer is awaited.
    EXPECT_EQ(session::lastFrameText(record), QStringLiteral("上一帧：尚无应答"));
    record.replied(0x41, ms(2010));
    // 2010 - 2004 = 6 ms, and no 4F has come, so the speech is reported as unfinished.
    EXPECT_EQ(session::lastFrameText(record), QStringLiteral("上一帧：接收 6 ms，播音未结束"));
    record.sent(frameOf(0x02), ms(3000), 0, ms(3004));
    EXPECT_EQ(session::lastFrameText(record), QStringLiteral("上一帧：尚无应答"));
    record.replied(0x41, ms(3007));
    EXPECT_EQ(session::chipFieldText(record, ms(3100)), QStringLiteral("芯片：空闲  上一帧：接收 3 ms"));
    // The stopped text has its figures where it is: in the record.
    EXPECT_EQ(record.frame(1).spokenMicros(), ms(997));
    // A clear of the log keeps what the field says.
    record.clear();
    // The frames are gone by now, so this text cannot be read from them; the record has to keep
    // the last frame's figures apart.
    EXPECT_EQ(session::lastFrameText(record), QStringLiteral("上一帧：接收 3 ms"));
}

// Speech is cut when the chip accepts the cutting command, not when that command is sent. The end
// is therefore the 41 at 9006, not 9000 or 9005, and 9006 - 11 = 8995 ms were spoken.
TEST(SessionRecord, SpeechCutShortEndsAtTheFrameThatCutItAndSaysHow)
{
    // Hides the Case of the session table within this test.
    struct Case {
        const char* name;
        int cutter; // the command whose 41 cuts the speech
        session::SpeechEnd how;
    };
    const Case cases[] = {
        {"stop", 0x02, session::SpeechEnd::Stopped},
        {"a new synthesis", 0x01, session::SpeechEnd::Replaced},
        {"a cache play", 0x32, session::SpeechEnd::Replaced},
        {"standby", 0x22, session::SpeechEnd::Standby},
    };
    for (const Case& c : cases) {
        SessionRecord record;
        record.sent(frameOf(0x01), 0, 0, ms(10));
        record.replied(0x41, ms(11));
        record.sent(frameOf(c.cutter), ms(9000), 0, ms(9005));
        record.replied(0x41, ms(9006));
        const session::Frame f = record.frame(0);
        EXPECT_EQ(f.speechEnd, c.how) << c.name;
        EXPECT_EQ(f.cutAt, ms(9006)) << c.name;
        EXPECT_EQ(f.spokenMicros(), ms(8995)) << c.name;
        // Only a 4F sets end; a cut is kept in cutAt, so a maintainer must not read a missing end
        // as speech still going on.
        EXPECT_FALSE(f.end) << c.name;
    }
    // Spoken to its end: its 4F, and nothing cut.
    SessionRecord whole;
    whole.sent(frameOf(0x01), 0, 0, ms(10));
    whole.replied(0x41, ms(11));
    whole.replied(0x4F, ms(511));
    EXPECT_EQ(whole.frame(0).speechEnd, session::SpeechEnd::Idle);
    EXPECT_FALSE(whole.frame(0).cutAt);
}

// Pause and resume count from their 41s, 1005 and 4005, which makes a silence of 3000 ms. The
// speech lasts from 10 to 6010, and 6000 less the silence leaves 3000 ms.
TEST(SessionRecord, APauseIsKeptWithItsFrameAndNotCountedAsSpeech)
{
    SessionRecord record;
    record.sent(frameOf(0x01), 0, 0, ms(10));
    record.replied(0x41, ms(10));
    record.sent(frameOf(0x03), ms(1000), 0, ms(1004)); // pause
    record.replied(0x41, ms(1005));
    record.sent(frameOf(0x04), ms(4000), 0, ms(4004)); // resume
    record.replied(0x41, ms(4005));
    record.replied(0x4F, ms(6010));
    const session::Frame pause = record.frame(1);
    // The silence is stored with the pause frame, index 1, not with the synthesis or the resume.
    EXPECT_EQ(pause.resumedAt, ms(4005));
    EXPECT_EQ(pause.pausedMicros, ms(3000));
    EXPECT_EQ(record.frame(0).spokenMicros(), ms(6000 - 3000));
    EXPECT_FALSE(pause.spokenMicros());

    // Stopped while paused: the speech fell silent at the pause.
    SessionRecord stopped;
    stopped.sent(frameOf(0x01), 0, 0, ms(10));
    stopped.replied(0x41, ms(10));
    stopped.sent(frameOf(0x03), ms(1000), 0, ms(1004));
    stopped.replied(0x41, ms(1005));
    stopped.sent(frameOf(0x02), ms(5000), 0, ms(5004));
    stopped.replied(0x41, ms(5005));
    // The stop is accepted at 5005, but the voice was silent from 1005 on, so the cut is put
    // there: 1005 - 10 = 995 ms.
    EXPECT_EQ(stopped.frame(0).cutAt, ms(1005));
    EXPECT_EQ(stopped.frame(0).spokenMicros(), ms(995));
    EXPECT_FALSE(stopped.frame(1).resumedAt);
}

// The same tag is sent once with one byte per character and once with two, low byte first. Both
// must be recognised as holding no text to speak, or the 41 at 106 ms would mark the running
// speech as replaced.
TEST(SessionRecord, ASynthesisOfTagsAloneCutsNoSpeech)
{
    // The attribute controls send "[v7]" as a synthesis while the chip speaks: it goes on.
    for (const char* tags : {"FD00060101"
                             "5B76375D",
                             "FD000A0103"
                             "5B0076003700 5D00"}) {
        SessionRecord record;
        record.sent(frameOf(0x01), 0, 0, ms(10));
        record.replied(0x41, ms(10));
        record.sent(QByteArray::fromHex(tags), ms(100), 0, ms(105));
        record.replied(0x41, ms(106));
        record.replied(0x4F, ms(510));
        // The 4F goes past the newer frame to the speech it ends: 510 - 10 = 500 ms.
        EXPECT_EQ(record.frame(0).speechEnd, session::SpeechEnd::Idle) << tags;
        EXPECT_EQ(record.frame(0).spokenMicros(), ms(500)) << tags;
    }
}

} // namespace
