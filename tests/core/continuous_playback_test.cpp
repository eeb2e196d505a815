// Continuous playback alone: its countdown ticked by hand, a send-text box in memory and a host
// that counts what it is asked to synthesize.

#include "core/continuous_playback.h"
#include "protocol/frame.h"
#include "support/held_step_timer.h"
#include "support/memory_views.h"
#include "text/gbk.h"

#include <gtest/gtest.h>

namespace {

constexpr int kGbk = 1;

// What a run drives, as the controller does: synthesis trims the selection to one frame (the
// whole text when nothing is selected) and records what it would send.
struct Host : core::ContinuousPlayback::Host {
    // Because end() is called during synthesis, ContinuousPlayback can mark its run as on only
    // after this returns; otherwise start() would come back with no run pending. The trimmed
    // selection stays in the box, and its end is where the next bridge piece begins.
    void synthesizeSelection() override
    {
        if (box.selLength() == 0)
            box.setSelection(0, box.length());
        box.setSelection(box.selStart(), text::trimLength(box.selText(), maxTextBytes, kGbk));
        sent << box.selText();
        // Null until Rig has built the playback object, which itself needs this host first.
        if (playback)
            playback->end(); // 合成 ends whatever run there was
    }
    view::TextBox& sendText() override { return box; }
    int pieceLength(QStringView rest) const override
    {
        // Unlike the trim above, this cut also steps back before a tag or prompt tone name that
        // would not fit whole.
        return core::bridgePieceLength(rest, maxTextBytes, kGbk);
    }

    view::MemoryTextBox box;
    int maxTextBytes = frame::kBridgeMaxTextBytes;
    QStringList sent;
    core::ContinuousPlayback* playback = nullptr;
};

struct Rig {
    Rig()
    {
        auto held = std::make_unique<testing_support::HeldStepTimer>();
        // The raw pointer is taken before the move, which leaves held empty. From then on the
        // timer belongs to playback and is good only while playback lives.
        timer = held.get();
        playback = std::make_unique<core::ContinuousPlayback>(host, std::move(held));
        host.playback = playback.get();
        host.box.setText(QStringLiteral("你好"));
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(timer->fire());
    }

    Host host;
    testing_support::HeldStepTimer* timer = nullptr;
    std::unique_ptr<core::ContinuousPlayback> playback;
};

// Each tick takes off a second, and the countdown ends once nothing is left: 2 goes to 1, then to
// 0. A typed 0 still arms the timer once, so its first tick goes to -1 and ends there, which is
// why that row expects -1.
TEST(ContinuousPlaybackPiece, CountsDownAndEndsWhenNothingIsLeft)
{
    struct Case {
        const char* name;
        const char* typed;
        int ticks;
        bool pendingAfter;
        bool countingAfter;
        double secondsAfter;
        const char* status;
    };
    const Case cases[] = {
        {"one tick of two", "2", 1, true, true, 1, "内部连续播放中，剩余 1 秒"},
        {"two ticks of two", "2", 2, false, false, 0, ""},
        {"none yet", "3", 0, true, true, 3, "内部连续播放中，剩余 3 秒"},
        {"nothing to count", "0", 1, false, false, -1, ""},
    };
    for (const Case& c : cases) {
        Rig rig;
        // The result is left unchecked because it is false for 0, though the countdown is on even
        // then.
        rig.playback->start(QString::fromUtf8(c.typed));
        EXPECT_TRUE(rig.playback->counting()) << c.name;
        rig.ticks(c.ticks);
        EXPECT_EQ(rig.playback->pending(), c.pendingAfter) << c.name;
        EXPECT_EQ(rig.playback->counting(), c.countingAfter) << c.name;
        // The timer must be armed exactly while the countdown is on; a wait left over would tick a
        // finished countdown.
        EXPECT_EQ(rig.timer->pending(), c.countingAfter) << c.name;
        EXPECT_DOUBLE_EQ(rig.playback->secondsLeft(), c.secondsAfter) << c.name;
        EXPECT_EQ(rig.playback->statusText(), QString::fromUtf8(c.status)) << c.name;
    }
}

TEST(ContinuousPlaybackPiece, EveryTickWaitsOneSecond)
{
    Rig rig;
    rig.playback->start(QStringLiteral("3"));
    rig.ticks(2);
    // start() arms the first wait and both ticks arm another, as 3 goes to 2 and then to 1: three
    // waits for two ticks.
    EXPECT_EQ(rig.timer->waits, (QList<int>{1000, 1000, 1000}));
}

// The run (pending) and the countdown (counting) are separate states. end() clears only the first;
// stop() clears both and disarms the timer.
TEST(ContinuousPlaybackPiece, EndKeepsTheCountdownStopEndsBoth)
{
    Rig rig;
    ASSERT_TRUE(rig.playback->start(QStringLiteral("5")));
    rig.playback->end();
    EXPECT_FALSE(rig.playback->pending());
    EXPECT_TRUE(rig.playback->counting());
    EXPECT_EQ(rig.playback->statusText(), QStringLiteral("内部连续播放已结束，倒计时剩余 5 秒"));
    // With an empty text the run resumes on the 5 seconds still left, so stop() has both states to
    // clear.
    rig.playback->start(QString());
    rig.playback->stop();
    EXPECT_FALSE(rig.playback->pending());
    EXPECT_FALSE(rig.playback->counting());
    EXPECT_FALSE(rig.timer->pending());
}

// start() sends at once if it has time to count, either the typed number or, with an empty text,
// what is left. After 10 and one tick, typing 10 gives 10 again and an empty text keeps 9. Without
// time it returns false and sends nothing.
TEST(ContinuousPlaybackPiece, TheButton)
{
    struct Case {
        const char* name;
        const char* firstTyped; // pressed first, then one tick
        const char* typed;      // pressed again
        bool started;
        double seconds;
    };
    const Case cases[] = {
        {"a number starts a run", nullptr, "3", true, 3},
        {"an empty box and no time left", nullptr, "", false, 0},
        {"zero", nullptr, "0", false, 0},
        {"pressed again, the typed number starts afresh", "10", "10", true, 10},
        {"pressed again with the box emptied, the countdown goes on", "10", "", true, 9},
    };
    for (const Case& c : cases) {
        Rig rig;
        if (c.firstTyped) {
            ASSERT_TRUE(rig.playback->start(QString::fromUtf8(c.firstTyped))) << c.name;
            rig.ticks(1);
            // Ends the first run, so that pending() below can only come from the second press.
            rig.playback->end();
        }
        const qsizetype before = rig.host.sent.size();
        EXPECT_EQ(rig.playback->start(QString::fromUtf8(c.typed)), c.started) << c.name;
        EXPECT_EQ(rig.host.sent.size(), before + (c.started ? 1 : 0)) << c.name;
        EXPECT_EQ(rig.playback->pending(), c.started) << c.name;
        EXPECT_DOUBLE_EQ(rig.playback->secondsLeft(), c.seconds) << c.name;
    }
}

// start() sends once and the two idle replies once each, which makes three. A reply after the
// countdown has run out leaves it at 3; the new start() makes it 4, and a reply after end() adds
// nothing.
TEST(ContinuousPlaybackPiece, EachIdleReplySendsTheSameSelectionAgainWhileTheRunIsOn)
{
    Rig rig;
    rig.playback->start(QStringLiteral("2"));
    rig.playback->onIdleReply();
    rig.playback->onIdleReply();
    EXPECT_EQ(rig.host.sent, QStringList(3, QStringLiteral("你好")));
    EXPECT_TRUE(rig.playback->pending());

    rig.ticks(2); // the countdown's end
    rig.playback->onIdleReply();
    EXPECT_EQ(rig.host.sent.size(), 3);

    rig.playback->start(QStringLiteral("2"));
    rig.playback->end(); // 停止, for one
    rig.playback->onIdleReply();
    EXPECT_EQ(rig.host.sent.size(), 4);
}

// The pieces start at 0, 512 and 1024 and are 512, 512 and 176 long. The run ends as the last
// piece is sent, without waiting for its acknowledgement and with the 60 seconds still on the
// clock.
TEST(ContinuousPlaybackPiece, EachBridgeAcknowledgementSendsTheNextPieceUntilTheTextIsUsedUp)
{
    Rig rig;
    rig.host.box.setText(QString(1200, QLatin1Char('a')));
    rig.playback->start(QStringLiteral("60"));
    EXPECT_TRUE(rig.playback->onBridgeAcknowledged());
    EXPECT_TRUE(rig.playback->pending());
    EXPECT_TRUE(rig.playback->onBridgeAcknowledged());
    EXPECT_FALSE(rig.playback->pending()); // the piece that reaches the end of the text
    EXPECT_EQ(rig.host.sent.size(), 3);
    EXPECT_EQ(rig.host.sent[0].size(), 512);
    EXPECT_EQ(rig.host.sent[1].size(), 512);
    EXPECT_EQ(rig.host.sent[2].size(), 176);
    EXPECT_EQ(rig.host.box.selStart(), 1024);
    EXPECT_FALSE(rig.playback->onBridgeAcknowledged()); // no run: nothing moves
    EXPECT_EQ(rig.host.box.selStart(), 1024);
}

TEST(ContinuousPlaybackPiece, ABridgePieceNeverEndsInsideATagOrAPromptToneName)
{
    // The first piece is 合成's own (512 characters, trimmed as it always is); the pieces that
    // follow it are cut before markup that would not fit whole.
    const QString first(512, QLatin1Char('a'));
    struct Case {
        const char* name;
        QString rest;
        // Characters of rest expected in the second piece. [v5] starting at 510 would end at 514,
        // past 512, so the cut falls at 510; starting at 508 it ends at exactly 512 and stays in.
        int secondPiece;
    } const cases[] = {
        {"tag across the edge",
         QString(510, QLatin1Char('b')) + QStringLiteral("[v5]") + QString(20, QLatin1Char('c')), 510},
        {"pause across the edge",
         QString(509, QLatin1Char('b')) + QStringLiteral("[p500]") + QString(20, QLatin1Char('c')), 509},
        {"prompt tone across the edge",
         QString(508, QLatin1Char('b')) + QStringLiteral("sound101") + QString(20, QLatin1Char('c')), 508},
        {"tag ending at the edge",
         QString(508, QLatin1Char('b')) + QStringLiteral("[v5]") + QString(20, QLatin1Char('c')), 512},
        {"no markup", QString(600, QLatin1Char('b')), 512},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.host.box.setText(first + c.rest);
        rig.playback->start(QStringLiteral("60"));
        ASSERT_TRUE(rig.playback->onBridgeAcknowledged()) << c.name;
        ASSERT_EQ(rig.host.sent.size(), 2) << c.name;
        EXPECT_EQ(rig.host.sent[0], first) << c.name;
        EXPECT_EQ(rig.host.sent[1], c.rest.left(c.secondPiece)) << c.name;
    }
}

// The first piece already covers both characters, yet start() leaves the run on, so it is the
// acknowledgement that finds nothing left. It still returns true, since a run was on.
TEST(ContinuousPlaybackPiece, ABridgeAcknowledgementAtTheEndOfTheTextSendsNothingAndEndsTheRun)
{
    Rig rig; // "你好" fits into one piece
    rig.playback->start(QStringLiteral("60"));
    EXPECT_TRUE(rig.playback->pending());
    EXPECT_TRUE(rig.playback->onBridgeAcknowledged());
    EXPECT_FALSE(rig.playback->pending());
    EXPECT_EQ(rig.host.sent.size(), 1);
    EXPECT_EQ(rig.host.box.selStart(), 2); // the caret after the text
    EXPECT_EQ(rig.host.box.selLength(), 0);
    EXPECT_TRUE(rig.playback->counting()); // the countdown goes on
}

} // namespace
