// The virtual chip's rules as byte streams in and replies out, with the chip's time stepped.

#include "sim/virtual_chip.h"
#include "support/hex_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using sim::VirtualChip;

// Frames used throughout; durations are at the default 250 ms per character.
const QByteArray kStatus = support::fromHex("FD 00 01 21");
// The frames here are FD, a two-byte length with the high byte first, then that many bytes,
// starting with the command. This one has length 1 and command 02.
const QByteArray kStop = support::fromHex("FD 00 01 02");
const QByteArray kPause = support::fromHex("FD 00 01 03");
const QByteArray kResume = support::fromHex("FD 00 01 04");
const QByteArray kStandby = support::fromHex("FD 00 01 22");
const QByteArray kWake = support::fromHex("FD 00 01 FF");
const QByteArray kVersion = support::fromHex("FD 00 01 58");
// Length 6 covers the command 01, the encoding 01 and four text bytes; two characters at 250 ms
// give the 500 ms.
const QByteArray kNiHao = support::fromHex("FD 00 06 01 01 C4 E3 BA C3"); // 你好 in GBK: 500 ms
const QByteArray kLetterA = support::fromHex("FD 00 03 01 01 61");        // 250 ms

// Builds a synthesis frame with encoding 1 and computes its length, so a case can give just the
// text. "[s10]" makes a body of 2 + 5 = 7 bytes, hence FD 00 07 01 01 and the text.
QByteArray synthesisAscii(const char* text)
{
    const QByteArray body = QByteArray("\x01\x01", 2) + text;
    return support::fromHex("FD") + char(body.size() >> 8) + char(body.size() & 0xFF) + body;
}

struct Step {
    // Chip time in milliseconds, handed in by the test, so a case can cover seconds without
    // waiting for them.
    qint64 at;
    QByteArray in;        // empty: only time passes (advance)
    // An empty string is a check too: the chip must send nothing in this step.
    const char* expected; // hex of what the chip sends in this step
};

struct RuleCase {
    const char* name;
    std::vector<Step> steps;
    // Cases that end while speaking or in standby must name their state; the rest are expected to
    // end idle.
    VirtualChip::State finalState = VirtualChip::State::Idle;
};

// Plays one case against a chip the caller has made. The output is drained after every step, so a
// reply that comes too early or too late fails at the step where it appears. The state is compared
// once, after the last step.
void runSteps(VirtualChip& chip, const RuleCase& c)
{
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        // An empty chunk stands for passing time, so a case cannot use it to test receiving zero
        // bytes.
        if (step.in.isEmpty())
            chip.advance(step.at);
        else
            chip.receive(step.in, step.at);
        EXPECT_EQ(support::hex(chip.takeOutput()), step.expected)
            << c.name << ", step " << i << " at " << step.at << " ms";
    }
    EXPECT_EQ(chip.state(), c.finalState) << c.name;
}

TEST(VirtualChip, FrameReassembly)
{
    // The stall is counted from the last byte, not from the head: bytes at 0, 60 and 120 ms still
    // make a frame. A gap of 100 ms is allowed and 101 is not. Order matters for late bytes: the
    // four bytes of kStatus at 500 ms would exactly fill the open frame of length 6, so the chip
    // must first give that frame up with 45 and then read them as a new one.
    const RuleCase cases[] = {
        {"one frame", {{0, kStatus, "41 4F"}}},
        {"bytes before the head are skipped", {{0, support::fromHex("00 41 7E") + kStatus, "41 4F"}}},
        {"two frames in one chunk", {{0, kStatus + kStatus, "41 4F 41 4F"}}},
        {"a frame split across chunks",
         {{0, support::fromHex("FD 00"), ""},
          {60, support::fromHex("01"), ""},
          {120, support::fromHex("21"), "41 4F"}}},
        {"one byte at a time",
         {{0, support::fromHex("FD"), ""},
          {1, support::fromHex("00"), ""},
          {2, support::fromHex("01"), ""},
          {3, support::fromHex("21"), "41 4F"}}},
        {"0xFD inside the text is text",
         {{0, support::fromHex("FD 00 04 01 01 FD A1"), "41"}, {250, {}, "4F"}}},
        {"a stall of 100 ms is still waited out",
         {{0, support::fromHex("FD 00 01"), ""}, {100, {}, ""}, {100, support::fromHex("21"), "41 4F"}}},
        {"a stall of more than 100 ms is answered 0x45 and dropped",
         {{0, support::fromHex("FD 00 01"), ""},
          {101, {}, "45"},
          {102, support::fromHex("21"), ""},
          {103, kStatus, "41 4F"}}},
        {"a stalled frame is given up before late bytes are read",
         {{0, support::fromHex("FD 00 06 01 01"), ""}, {500, kStatus, "45 41 4F"}}},
        {"length 0", {{0, support::fromHex("FD 00 00") + kStatus, "45 41 4F"}}},
        {"unknown command", {{0, support::fromHex("FD 00 01 99"), "45"}}},
        {"synthesis without its encoding byte", {{0, support::fromHex("FD 00 01 01"), "45"}}},
        {"encoding above 4", {{0, support::fromHex("FD 00 03 01 05 61"), "45"}}},
        {"encoding 4 is UTF-16 big-endian",
         {{0, support::fromHex("FD 00 04 01 04 00 61"), "41"}, {250, {}, "4F"}}},
        {"cache store without its segment byte", {{0, support::fromHex("FD 00 01 31"), "45"}}},
        {"cache segment above 15", {{0, support::fromHex("FD 00 03 31 10 61"), "45"}}},
        {"cache play with encoding above 4", {{0, support::fromHex("FD 00 02 32 15"), "45"}}},
    };
    for (const RuleCase& c : cases) {
        // A new chip for each case, since speed, cache, state and half-read frames carry over from
        // one receive to the next.
        VirtualChip chip;
        runSteps(chip, c);
    }
}

TEST(VirtualChip, SpeechStopPauseResumeAndStatus)
{
    using S = VirtualChip::State;
    // Worked times: the replacing letter starts at 100 and ends at 100 + 250 = 350, and nothing
    // follows at 500 for the replaced text. Markup alone leaves the end at 500. A pause at 100
    // keeps 400 ms, so a resume at 9000 ends at 9400. A status query while paused still answers
    // 4E, as the speech is not over.
    const RuleCase cases[] = {
        {"speech ends with 0x4F", {{0, kNiHao, "41"}, {499, {}, ""}, {500, {}, "4F"}}},
        {"status while speaking", {{0, kNiHao, "41"}, {100, kStatus, "41 4E"}}, S::Speaking},
        {"a new synthesis replaces the current one, one 0x4F in all",
         {{0, kNiHao, "41"}, {100, kLetterA, "41"}, {350, {}, "4F"}, {600, {}, ""}}},
        {"markup during speech does not cut it off",
         {{0, kNiHao, "41"}, {100, synthesisAscii("[s10]"), "41"}, {499, {}, ""}, {500, {}, "4F"}}},
        {"markup while idle ends at once", {{0, synthesisAscii("[v3]"), "41 4F"}}},
        {"an empty synthesis ends at once", {{0, support::fromHex("FD 00 02 01 01"), "41 4F"}}},
        {"stop ends speech", {{0, kNiHao, "41"}, {100, kStop, "41 4F"}, {600, {}, ""}}},
        {"stop while idle", {{0, kStop, "41 4F"}}},
        {"pause holds the remaining time, resume continues it",
         {{0, kNiHao, "41"},
          {100, kPause, "41"},
          {5000, {}, ""},
          {5000, kStatus, "41 4E"},
          {9000, kResume, "41"},
          {9399, {}, ""},
          {9400, {}, "4F"}}},
        {"stop while paused", {{0, kNiHao, "41"}, {100, kPause, "41"}, {200, kStop, "41 4F"}}},
        {"a new synthesis replaces paused speech and speaks",
         {{0, kNiHao, "41"}, {100, kPause, "41"}, {200, kLetterA, "41"}, {450, {}, "4F"}}},
        {"pause and resume while idle only acknowledge", {{0, kPause + kResume, "41 41"}}},
        {"version text without 0x41", {{0, kVersion, "53 56 31 2E 30"}}},
        {"wake-up while awake", {{0, kWake, "41 4A"}}},
    };
    for (const RuleCase& c : cases) {
        VirtualChip chip;
        runSteps(chip, c);
    }
}

TEST(VirtualChip, StandbyIgnoresAllButWakeUp)
{
    using S = VirtualChip::State;
    // In standby even frames that would otherwise earn 45 get no answer: an unknown command,
    // length 0, and a half frame left to stall. Speech cut off by standby is gone for good, so
    // after waking the status is 4F and no late end is reported.
    const RuleCase cases[] = {
        {"standby is acknowledged, then nothing is answered",
         {{0, kStandby, "41"},
          {10, kStatus + kNiHao + kVersion + support::fromHex("FD 00 01 99 FD 00 00"), ""},
          {20, support::fromHex("FD 00"), ""},
          {500, {}, ""}},
         S::Standby},
        {"wake-up answers 0x41 and 0x4A and the chip works again",
         {{0, kStandby, "41"}, {10, kWake, "41 4A"}, {20, kStatus, "41 4F"}}},
        {"standby drops speech without 0x4F",
         {{0, kNiHao, "41"},
          {100, kStandby, "41"},
          {1000, {}, ""},
          {1000, kWake, "41 4A"},
          {1000, kStatus, "41 4F"}}},
    };
    for (const RuleCase& c : cases) {
        VirtualChip chip;
        runSteps(chip, c);
    }
}

TEST(VirtualChip, CacheStoreAndPlay)
{
    // Command 31 is followed by the segment number, here 3, and then the raw text. The store
    // carries no encoding; the play frame brings it.
    const QByteArray storeNiHao3 = support::fromHex("FD 00 06 31 03 C4 E3 BA C3");
    // The byte after command 32 holds the repeat count in its high half and the encoding in its
    // low half. 0x31 is three times in encoding 1: 3 * 500 = 1500 ms. 0x13 is once in encoding 3,
    // where 60 4F 7D 59 is two characters and 500 ms; read as encoding 1 it would be four
    // characters and 1000 ms. Segments 3 and 15 together last 500 + 250 = 750 ms.
    const RuleCase cases[] = {
        {"play once",
         {{0, storeNiHao3, "41"},
          {0, support::fromHex("FD 00 02 32 11"), "41"},
          {499, {}, ""},
          {500, {}, "4F"}}},
        {"play three times",
         {{0, storeNiHao3 + support::fromHex("FD 00 02 32 31"), "41 41"}, {1499, {}, ""}, {1500, {}, "4F"}}},
        {"segments play in order, all of them",
         {{0, storeNiHao3 + support::fromHex("FD 00 03 31 0F 61") + support::fromHex("FD 00 02 32 11"),
           "41 41 41"},
          {749, {}, ""},
          {750, {}, "4F"}}},
        {"an empty cache ends at once", {{0, support::fromHex("FD 00 02 32 11"), "41 4F"}}},
        {"an empty cache ends current speech too",
         {{0, kNiHao, "41"}, {10, support::fromHex("FD 00 02 32 11"), "41 4F"}}},
        {"the play frame's encoding decodes the stored bytes",
         {{0, support::fromHex("FD 00 06 31 00 60 4F 7D 59") + support::fromHex("FD 00 02 32 13"), "41 41"},
          {500, {}, "4F"}}},
        {"a store replaces the segment",
         {{0, storeNiHao3 + support::fromHex("FD 00 03 31 03 61") + support::fromHex("FD 00 02 32 11"),
           "41 41 41"},
          {250, {}, "4F"}}},
    };
    for (const RuleCase& c : cases) {
        VirtualChip chip;
        runSteps(chip, c);
    }

    VirtualChip chip;
    chip.receive(support::fromHex("FD 00 06 31 03 C4 E3 BA C3"), 0);
    EXPECT_EQ(chip.cacheSegment(3), support::fromHex("C4 E3 BA C3"));
    EXPECT_TRUE(chip.cacheSegment(0).isEmpty());
    // Numbers outside 0 to 15 give an empty result, the same as a segment with nothing stored.
    EXPECT_TRUE(chip.cacheSegment(16).isEmpty());
    EXPECT_TRUE(chip.cacheSegment(-1).isEmpty());
}

TEST(VirtualChip, SpeechTimeFromText)
{
    struct Case {
        const char* name;
        QByteArray text;
        std::uint8_t encoding;
        double ms;
        // The speed in force after the last tag, which the chip carries into its next text.
        int endSpeed;
        // False when the text holds nothing but tags or is empty. This is separate from the time
        // because markup alone must leave running speech untouched.
        bool spoken;
    };
    // Speed 5 takes 250 ms a character, speed 0 takes 500 and speed 10 takes 125, so "a[s0]a" is
    // 250 + 500 = 750. Prompt tones take 1000 ms each whatever the speed: "sound101msgasoundy" is
    // sound101, msga and soundy, 3000 ms. Text that only resembles a tag or a tone counts
    // character by character, as in "[abcdefghijk]", where 11 letters and 2 brackets make 13.
    const Case cases[] = {
        {"GBK: two bytes a character", support::fromHex("C4 E3 BA C3"), 1, 500, 5, true},
        {"GB2312 likewise, ASCII one byte", support::fromHex("C4 E3") + "a", 0, 500, 5, true},
        {"Big5 likewise", support::fromHex("A7 41 A6 6E"), 2, 500, 5, true},
        {"a lone lead byte at the end is one character", support::fromHex("61 C4"), 1, 500, 5, true},
        {"UTF-16 LE", support::fromHex("60 4F 7D 59"), 3, 500, 5, true},
        {"UTF-16 BE", support::fromHex("4F 60 59 7D"), 4, 500, 5, true},
        {"UTF-16: a surrogate pair is one character", support::fromHex("D8 3D DE 00"), 4, 250, 5, true},
        {"spaces and punctuation count", "a, b.", 1, 1250, 5, true},
        {"tags are not spoken", "[v3][t7][m51]ab", 1, 500, 5, true},
        {"tags only", "[v3]", 1, 0, 5, false},
        {"nothing", "", 1, 0, 5, false},
        {"[s0] doubles the time", "[s0]ab", 1, 1000, 0, true},
        {"[s10] halves it", "[s10]ab", 1, 250, 10, true},
        {"speed changes mid-text", "a[s0]a", 1, 750, 0, true},
        {"[d] restores speed 5", "[s0][d]a", 1, 250, 5, true},
        {"an out-of-range speed is a tag without effect", "[s11]a", 1, 250, 5, true},
        {"tags in UTF-16", support::fromHex("5B 00 73 00 30 00 5D 00 61 00"), 3, 500, 0, true},
        {"brackets too far apart are text", "[abcdefghijk]", 1, 13 * 250, 5, true},
        {"an unclosed bracket is text", "[s0", 1, 750, 5, true},
        {"empty brackets are text", "[]", 1, 500, 5, true},
        {"prompt tones take a fixed time", "sound101msgasoundy", 1, 3000, 5, true},
        {"a prompt tone ignores the speed", "[s0]sound602", 1, 1000, 0, true},
        {"near-names are text", "sound1", 1, 6 * 250, 5, true},
        {"a name not in the list is text", "sound999", 1, 8 * 250, 5, true},
        {"letters without a name are text", "soundsmsgo", 1, 10 * 250, 5, true},
    };
    const VirtualChip::Options options;
    for (const Case& c : cases) {
        // The estimate needs no chip: the starting speed is passed in, 5 for every row, so the
        // rows cannot affect one another.
        const auto estimate = VirtualChip::estimateSpeech(c.text, c.encoding, 5, options);
        EXPECT_DOUBLE_EQ(estimate.ms, c.ms) << c.name;
        EXPECT_EQ(estimate.endSpeed, c.endSpeed) << c.name;
        EXPECT_EQ(estimate.spoken, c.spoken) << c.name;
    }
    // Speed is monotone: each step faster takes less time.
    for (int speed = 1; speed <= 10; ++speed)
        EXPECT_LT(VirtualChip::estimateSpeech("a", 1, speed, options).ms,
                  VirtualChip::estimateSpeech("a", 1, speed - 1, options).ms);
}

TEST(VirtualChip, SpeedOutlivesTheTextThatSetIt)
{
    VirtualChip chip;
    chip.receive(synthesisAscii("[s0]"), 0);
    EXPECT_EQ(chip.speed(), 0);
    chip.receive(kLetterA, 0);
    EXPECT_EQ(chip.takeOutput(), support::fromHex("41 4F 41"));
    // The tag-only text ended at once with 41 4F, yet its speed 0 still applies to the letter: one
    // character now takes 500 ms, not 250.
    EXPECT_EQ(chip.nextDeadlineMs(), 500);
    // The tag takes effect on the speed even though the letter is still being spoken.
    chip.receive(synthesisAscii("[d]"), 10);
    EXPECT_EQ(chip.speed(), 5);
}

TEST(VirtualChip, DeadlinesAndCounts)
{
    VirtualChip chip;
    // -1 means that nothing is due, so a caller has no timer to set.
    EXPECT_EQ(chip.nextDeadlineMs(), -1);
    chip.receive(support::fromHex("FD 00"), 40);
    // The first millisecond past the allowed gap: 40 + 100 + 1 = 141.
    EXPECT_EQ(chip.nextDeadlineMs(), 141);
    chip.receive(support::fromHex("06 01 01 C4 E3 BA C3"), 50);
    // Completing the frame removes the stall deadline; speech runs from this moment, 50 + 500 =
    // 550.
    EXPECT_EQ(chip.nextDeadlineMs(), 550);
    EXPECT_EQ(chip.remainingSpeechMs(300), 250);
    chip.receive(support::fromHex("FD 00"), 60);
    EXPECT_EQ(chip.nextDeadlineMs(), 161); // the stall comes first
    chip.advance(600);                     // both due: they come out in the order they fell due
    // 41 accepts the synthesis, 45 belongs to the stall due at 161 and 4F to the speech due at
    // 550. One late advance has to yield both in that order.
    EXPECT_EQ(chip.takeOutput(), support::fromHex("41 45 4F"));
    EXPECT_EQ(chip.nextDeadlineMs(), -1);
    chip.receive(kPause, 600);
    // The synthesis and the pause are accepted; the stalled FD 00 counts as the one rejected
    // frame.
    EXPECT_EQ(chip.framesAccepted(), 2u);
    EXPECT_EQ(chip.framesRejected(), 1u);
}

TEST(VirtualChip, PowerOnAnnouncesAndResets)
{
    VirtualChip chip;
    // Puts something into each thing the reset must clear: a cache segment, a speed other than 5
    // and speech in progress.
    chip.receive(support::fromHex("FD 00 03 31 00 61") + synthesisAscii("[s2]") + kNiHao, 0);
    // Discards the replies to the setup, so the next check sees just what powerOn sends.
    chip.takeOutput();
    chip.powerOn(100);
    EXPECT_EQ(chip.takeOutput(), support::fromHex("4A"));
    EXPECT_EQ(chip.state(), VirtualChip::State::Idle);
    EXPECT_EQ(chip.speed(), 5);
    EXPECT_TRUE(chip.cacheSegment(0).isEmpty());
    EXPECT_EQ(chip.nextDeadlineMs(), -1);
}

TEST(VirtualChip, FrameHookSeesEveryOutcome)
{
    VirtualChip chip;
    std::vector<std::pair<QByteArray, VirtualChip::FrameOutcome>> seen;
    chip.setFrameHook([&](QByteArrayView frame, VirtualChip::FrameOutcome outcome) {
        // The view does not own its bytes, so they are copied here to be compared after the call.
        seen.emplace_back(frame.toByteArray(), outcome);
    });
    chip.receive(kStatus + support::fromHex("FD 00 01 99") + kStandby + kStatus + support::fromHex("FD 00"),
                 0);
    // Moves past the stall limit so that the unfinished FD 00 reaches the hook. In standby it
    // counts as ignored; an awake chip would reject it.
    chip.advance(200);
    using O = VirtualChip::FrameOutcome;
    const std::vector<std::pair<QByteArray, O>> expected = {
        {kStatus, O::Accepted}, {support::fromHex("FD 00 01 99"), O::Rejected}, {kStandby, O::Accepted},
        {kStatus, O::Ignored},  {support::fromHex("FD 00"), O::Ignored},
    };
    EXPECT_EQ(seen, expected);
}

// Faults: each alters exactly what it names and then the chip behaves again.
TEST(VirtualChip, Faults)
{
    struct Case {
        const char* name;
        // Sets the fault before the input arrives. A plain function pointer is enough because the
        // lambdas capture nothing.
        void (*arm)(VirtualChip&);
        QByteArray in;
        const char* expected;
    };
    // A drop removes one reply, not one frame's worth: a status query sends 41 and 4F separately
    // and loses just the 41, while the five-byte version text is a single reply and goes whole.
    // The garbled byte is XORed with 0x5A: 0x41 becomes 0x1B and 0x53 becomes 0x09. The second
    // query in a case shows that the fault is used up after one hit.
    const Case cases[] = {
        {"drop: the 0x41 of a status query goes missing", [](VirtualChip& c) { c.dropNextReply(); },
         kStatus + kStatus, "4F 41 4F"},
        {"drop: the whole version text goes missing", [](VirtualChip& c) { c.dropNextReply(); },
         kVersion + kStatus, "41 4F"},
        {"garble: one byte XORed", [](VirtualChip& c) { c.garbleNextByte(); }, kStatus + kStatus,
         "1B 4F 41 4F"},
        {"garble hits the first byte of the version text", [](VirtualChip& c) { c.garbleNextByte(); },
         kVersion, "09 56 31 2E 30"},
        {"silent: nothing at all", [](VirtualChip& c) { c.setSilent(true); },
         kStatus + kVersion + support::fromHex("FD 00 00"), ""},
        {"a drop armed while silent waits for a reply that would be sent",
         [](VirtualChip& c) {
             c.setSilent(true);
             c.dropNextReply();
             // The replies to this query are silenced anyway and must not use up the drop; the
             // query sent later loses its 41 instead.
             c.receive(kStatus, 0);
             c.setSilent(false);
         },
         kStatus, "4F"},
    };
    for (const Case& c : cases) {
        VirtualChip chip;
        c.arm(chip);
        chip.receive(c.in, 0);
        EXPECT_EQ(support::hex(chip.takeOutput()), c.expected) << c.name;
    }

    // Speech still runs while silent; only its 0x4F is lost.
    VirtualChip chip;
    chip.setSilent(true);
    chip.receive(kNiHao, 0);
    EXPECT_EQ(chip.state(), VirtualChip::State::Speaking);
    chip.advance(500);
    // Sound is restored before the output is read, which shows that silenced replies are lost and
    // not kept for later.
    chip.setSilent(false);
    EXPECT_TRUE(chip.takeOutput().isEmpty());
    EXPECT_EQ(chip.state(), VirtualChip::State::Idle);
}

TEST(VirtualChip, GarbageIsRepeatablePerSeedAndTakesNoReply)
{
    VirtualChip a;
    VirtualChip b;
    VirtualChip c;
    // Armed before the garbage, so the status query at the end can show whether the garbage used
    // it up.
    a.dropNextReply();
    a.injectGarbage(64, 7);
    b.injectGarbage(64, 7);
    c.injectGarbage(64, 8);
    const QByteArray garbage = a.takeOutput();
    EXPECT_EQ(garbage.size(), 64);
    EXPECT_EQ(garbage, b.takeOutput());
    EXPECT_NE(garbage, c.takeOutput());
    a.receive(kStatus, 0);
    EXPECT_EQ(a.takeOutput(), support::fromHex("4F")); // the drop was still armed

    VirtualChip zero; // seed 0 must not give a run of zeros
    zero.injectGarbage(16, 0);
    EXPECT_NE(zero.takeOutput(), QByteArray(16, '\0'));
    zero.injectGarbage(0);
    // Counts of zero and below add nothing to the output.
    zero.injectGarbage(-3);
    EXPECT_TRUE(zero.takeOutput().isEmpty());
}

} // namespace

namespace {

using sim::VoiceCommand;
using VoiceKind = VoiceCommand::Kind;

// Builds the command expected for spoken text. The id is the one speechPlayedOut must later give
// back for the end to count; in these tests it starts at 1 on a new chip and rises with the next
// synthesis.
VoiceCommand speakCommand(quint64 id, QList<QByteArray> texts, std::uint8_t encoding = 1)
{
    return {VoiceKind::Speak, id, std::move(texts), encoding};
}
// Commands without text are compared whole, so the chip must leave their id at 0, their texts
// empty and their encoding at 0.
VoiceCommand plainCommand(VoiceKind kind)
{
    return {kind, 0, {}, 0};
}

} // namespace

TEST(VoicedChip, BusyUntilTheVoiceSaysTheSoundHasPlayedOut)
{
    VirtualChip chip;
    chip.setVoiced(true);
    chip.powerOn(0);
    // Powering on also resets the voice. Taking the commands here empties the list, so the next
    // check sees the synthesis alone.
    EXPECT_EQ(chip.takeVoiceCommands(), (QList{plainCommand(VoiceKind::Reset)}));
    chip.receive(kNiHao, 0);
    EXPECT_EQ(chip.takeOutput(), support::fromHex("4A 41"));
    EXPECT_EQ(chip.takeVoiceCommands(), (QList{speakCommand(1, {support::fromHex("C4 E3 BA C3")})}));
    EXPECT_EQ(chip.nextDeadlineMs(), -1) << "no estimate: the sound sets the time";
    // Far beyond the 500 ms estimate, to show that passing time alone does not end voiced speech;
    // the status query that follows still gets 4E.
    chip.advance(100000);
    chip.receive(kStatus, 100000);
    EXPECT_EQ(chip.takeOutput(), support::fromHex("41 4E"));
    chip.speechPlayedOut(1, 100001);
    EXPECT_EQ(chip.takeOutput(), support::fromHex("4F"));
    EXPECT_EQ(chip.state(), VirtualChip::State::Idle);
}

TEST(VoicedChip, WhatEachCommandAsksOfTheVoice)
{
    struct Step {
        QByteArray frame;
        QList<VoiceCommand> commands;
        const char* output;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A replacement sends just the new Speak with the next id, with no Stop before it. Stop and
    // standby give the voice the same command, but standby adds no 4F. Tags go out under id 0, as
    // no end is awaited for them. The play byte 0x21 means twice in encoding 1, so segments 0 and
    // 2 become one command with a, b, a, b.
    const Case cases[] = {
        {"pause holds the end back; status is 4E while paused; resume continues",
         {{kNiHao, {speakCommand(1, {support::fromHex("C4 E3 BA C3")})}, "41"},
          {kPause, {plainCommand(VoiceKind::Pause)}, "41"},
          {kStatus, {}, "41 4E"},
          {kResume, {plainCommand(VoiceKind::Resume)}, "41"}}},
        {"stop silences and answers 4F",
         {{kNiHao, {speakCommand(1, {support::fromHex("C4 E3 BA C3")})}, "41"},
          {kStop, {plainCommand(VoiceKind::Stop)}, "41 4F"}}},
        {"stop when idle asks nothing of the voice", {{kStop, {}, "41 4F"}}},
        {"a new synthesis replaces without a 4F",
         {{kNiHao, {speakCommand(1, {support::fromHex("C4 E3 BA C3")})}, "41"},
          {kLetterA, {speakCommand(2, {"a"})}, "41"}}},
        {"standby silences without a word",
         {{kNiHao, {speakCommand(1, {support::fromHex("C4 E3 BA C3")})}, "41"},
          {kStandby, {plainCommand(VoiceKind::Stop)}, "41"}}},
        {"tags only: the voice takes them, speech goes on",
         {{kNiHao, {speakCommand(1, {support::fromHex("C4 E3 BA C3")})}, "41"},
          {synthesisAscii("[v1]"), {{VoiceKind::Tags, 0, {"[v1]"}, 1}}, "41"}}},
        {"tags only when idle: 4F at once",
         {{synthesisAscii("[s0]"), {{VoiceKind::Tags, 0, {"[s0]"}, 1}}, "41 4F"}}},
        {"cache play speaks the stored segments in order, as often as asked",
         {{support::fromHex("FD 00 03 31 00 61"), {}, "41"},
          {support::fromHex("FD 00 03 31 02 62"), {}, "41"},
          {support::fromHex("FD 00 02 32 21"), {speakCommand(1, {"a", "b", "a", "b"})}, "41"}}},
    };
    for (const Case& c : cases) {
        VirtualChip chip;
        // There is no powerOn here, so no Reset command comes before those of the first step.
        chip.setVoiced(true);
        for (const Step& step : c.steps) {
            chip.receive(step.frame, 0);
            EXPECT_EQ(chip.takeVoiceCommands(), step.commands)
                << c.name << ": " << step.frame.toHex().constData();
            EXPECT_EQ(support::hex(chip.takeOutput()), step.output) << c.name;
        }
    }
}

// A chip whose voice is gone goes on by its estimates, for the speech in progress too.
TEST(VoicedChip, WithoutItsVoiceTheChipKeepsTimeByItsEstimate)
{
    VirtualChip speaking;
    speaking.setVoiced(true);
    speaking.receive(kNiHao, 0);
    EXPECT_EQ(speaking.takeOutput(), support::fromHex("41"));
    // The Speak command has not been taken yet; dropping the voice must discard it, as the empty
    // list below shows.
    speaking.dropVoice(100);
    EXPECT_FALSE(speaking.voiced());
    EXPECT_EQ(speaking.takeVoiceCommands(), QList<VoiceCommand>());
    // The estimate counts from the start at 0, so the end is at 500 and not at 100 + 500 = 600.
    EXPECT_EQ(speaking.nextDeadlineMs(), 500) << "from when the speech began";
    speaking.advance(499);
    EXPECT_EQ(speaking.takeOutput(), QByteArray());
    speaking.advance(500);
    EXPECT_EQ(speaking.takeOutput(), support::fromHex("4F"));
    speaking.receive(kLetterA, 600);
    EXPECT_EQ(speaking.takeVoiceCommands(), QList<VoiceCommand>());
    // 600 + 250 = 850: later speech runs on the estimate too, and no commands are queued for it.
    speaking.advance(850);
    EXPECT_EQ(speaking.takeOutput(), support::fromHex("41 4F"));

    VirtualChip paused;
    paused.setVoiced(true);
    paused.receive(kNiHao + kPause, 0);
    paused.dropVoice(0);
    // Paused at 0 with the full 500 ms left, so resuming at 1000 puts the end at 1500. The pause
    // must survive the loss of the voice, or the speech would have ended at 500.
    paused.receive(kResume, 1000);
    EXPECT_EQ(paused.takeOutput(), support::fromHex("41 41 41"));
    paused.advance(1500);
    EXPECT_EQ(paused.takeOutput(), support::fromHex("4F"));
}

TEST(VoicedChip, OnlyTheEndOfTheCurrentSoundCounts)
{
    VirtualChip chip;
    chip.setVoiced(true);
    chip.receive(kNiHao, 0);
    chip.receive(kLetterA, 0);
    chip.takeOutput();
    // Id 1 was replaced by the letter's id 2. A report for it may still arrive late and must not
    // end the new speech.
    chip.speechPlayedOut(1, 10); // the replaced one
    EXPECT_EQ(chip.takeOutput(), QByteArray());
    chip.receive(kPause, 10);
    chip.takeOutput();
    chip.speechPlayedOut(2, 20); // a paused sound cannot play out
    EXPECT_EQ(chip.takeOutput(), QByteArray());
    chip.receive(kResume, 30);
    // The same id counts once the speech is resumed; the report made during the pause was ignored,
    // not remembered. The output is 41 for the resume and then 4F.
    chip.speechPlayedOut(2, 40);
    EXPECT_EQ(chip.takeOutput(), support::fromHex("41 4F"));
    // A repeated report finds no speech in progress and must not send a second 4F.
    chip.speechPlayedOut(2, 50); // once
    EXPECT_EQ(chip.takeOutput(), QByteArray());
}
