// The demonstration loaders and the internal test through the window's handlers, on in-memory
// controls and an in-memory serial link (or the simulated bridge).

#include "core/console_controller.h"
#include "demo/demo_text.h"
#include "demo/internal_test_cycle.h"
#include "demo/prompt_tones.h"
#include "protocol/frame.h"
#include "sim/simulated_bridge.h"
#include "support/console_fixture.h"
#include "support/fake_serial_link.h"
#include "support/held_step_timer.h"
#include "support/memory_views.h"
#include "text/gbk.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <numeric>

using testing_support::ConsoleFixture;

namespace {

// Cuts the bytes written to the port back into frames by their length fields.
QList<QByteArray> framesOf(const QByteArray& stream)
{
    QList<QByteArray> frames;
    qsizetype at = 0;
    // Three bytes are needed to read a length; a shorter rest at the end is dropped.
    while (at + 3 <= stream.size()) {
        // The length is big-endian and counts what follows the first three bytes: FD 00 01 02 has
        // length 1 and takes four bytes in all. The casts keep bytes from 0x80 up from turning
        // negative where char is signed.
        const int length = quint8(stream[at + 1]) << 8 | quint8(stream[at + 2]);
        frames << stream.mid(at, 3 + length);
        at += 3 + length;
    }
    return frames;
}

// Pairs a click handler with the function that yields the text it must load, so one test body
// serves both buttons.
struct Loader {
    const char* name;
    void (core::ConsoleController::*handler)();
    QString (*content)();
};

class Loaders : public ::testing::TestWithParam<Loader> {};

TEST_P(Loaders, ReplaceTheBoxWithOneCopyAndNothingSelected)
{
    ConsoleFixture f;
    f.load();
    // Existing text and a selection are set up first, so a handler that appended or kept the
    // selection would be noticed.
    f.w.Text3.setText(QStringLiteral("原有的文本\r\n第二行"));
    f.w.Text3.setSelection(2, 5);
    const QString logBefore = f.controller().logText();
    (f.controller().*GetParam().handler)();
    (f.controller().*GetParam().handler)();
    // The handler has run twice by now; a second copy behind the first would fail here.
    EXPECT_EQ(f.w.Text3.text(), GetParam().content());
    EXPECT_EQ(f.w.Text3.selLength(), 0);
    EXPECT_EQ(f.controller().logText(), logBefore) << "loading sends and logs nothing";
    EXPECT_TRUE(f.takeWritten().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Both, Loaders,
    ::testing::Values(Loader{"DemoText", &core::ConsoleController::Command31_Click, &demo::demoText},
                      Loader{"PromptTones", &core::ConsoleController::Command32_Click,
                             &demo::promptToneCatalogue}),
    [](const ::testing::TestParamInfo<Loader>& info) { return std::string(info.param.name); });

// What 合成 sends after 载入--演示文本 on one link (the serial port's 4091 text bytes a frame, or
// the bridge's 512), and the send-text box's selection after it.
struct SentAfterLoading {
    QList<QByteArray> frames;
    int selStart = -1;
    int selLength = -1;
};

SentAfterLoading synthesisAfterLoading(bool bridge)
{
    if (!bridge) {
        ConsoleFixture f;
        f.load();
        f.controller().Command31_Click();
        f.controller().Command6_Click();
        return {framesOf(f.takeWritten()), f.w.Text3.selStart(), f.w.Text3.selLength()};
    }
    QTemporaryDir dir;
    view::MemoryWindow w;
    testing_support::FakeSerialLink link;
    sim::SimulatedBridge board;
    core::ConsoleController c(
        w.views(), link, board,
        core::ConsolePaths{dir.path(), QCoreApplication::applicationDirPath(), dir.path()});
    c.Form_Load();
    w.Option4.setChecked(true);
    c.Option4_Click();
    c.Command31_Click();
    c.Command6_Click();
    // The board hands the frame to its chip once its last report is written.
    (void)QTest::qWaitFor([&] { return !board.framesToChip().isEmpty(); });
    return {board.framesToChip(), w.Text3.selStart(), w.Text3.selLength()};
}

TEST(DemoTextInTheWindow, SynthesisAfterLoadingSendsTheLeadingPartThatFits)
{
    for (const auto& [limit, bridge] : {std::pair{4091, false}, std::pair{512, true}}) {
        SCOPED_TRACE(limit);
        const SentAfterLoading sent = synthesisAfterLoading(bridge);
        const QString leading = demo::demoText().left(text::trimLength(demo::demoText(), limit, 1));
        const QList<QByteArray>& frames = sent.frames;
        ASSERT_EQ(frames.size(), 1);
        EXPECT_EQ(frames[0], frame::synthesis(1, text::toGbk(leading)));
        EXPECT_GE(frames[0].size(), 5 + limit - 1);
        EXPECT_EQ(sent.selStart, 0);
        EXPECT_EQ(sent.selLength, leading.size());
    }
}

using HeldTimer = testing_support::HeldStepTimer;

TEST(InternalTestInTheWindow, OneCycleInUtf16ModeOnAReplacedClockThenTheWindowCloses)
{
    auto owned = std::make_unique<HeldTimer>();
    HeldTimer& timer = *owned;
    core::ConsoleClocks clocks;
    clocks.internalTest = std::move(owned);
    ConsoleFixture f(std::move(clocks));
    f.load();
    f.w.Combo5.setCurrentIndex(3); // UTF-16 little-endian
    f.controller().Combo5_Click();
    f.w.Text3.setText(QStringLiteral("用户的文本"));

    f.controller().Command14_Click();
    ASSERT_TRUE(f.controller().internalTestRunning());
    const QList<demo::Step> schedule = demo::internalTestSchedule();
    const auto waitsPerCycle = std::count_if(schedule.begin(), schedule.end(), [](const demo::Step& s) {
        return s.kind == demo::Step::Wait || s.kind == demo::Step::FinalWait;
    });
    while (timer.waits.size() < waitsPerCycle + 1 && timer.fire()) {
    }
    ASSERT_EQ(timer.waits.size(), waitsPerCycle + 1);
    EXPECT_EQ(std::accumulate(timer.waits.begin(), timer.waits.end() - 1, qint64(0)), 670900);
    EXPECT_EQ(timer.waits.at(waitsPerCycle - 1), 500000);

    // Every fixed frame goes out exactly as built, in GBK; the eight syntheses of the
    // demonstration text follow the chosen encoding.
    const QList<QList<int>> fixed = demo::internalTestFrames();
    const QList<QByteArray> frames = framesOf(f.takeWritten());
    QList<QByteArray> syntheses;
    int fixedCount = 0;
    for (const QByteArray& frame : frames) {
        QList<int> values;
        for (const char b : frame)
            values << int(quint8(b));
        if (fixed.contains(values))
            ++fixedCount;
        else
            syntheses << frame;
    }
    EXPECT_EQ(fixedCount + syntheses.size(), frames.size());
    EXPECT_EQ(syntheses.size(), 8) << "seven in phase 4, one in phase 5";
    for (const QByteArray& s : syntheses) {
        EXPECT_EQ(quint8(s[3]), 0x01);
        EXPECT_EQ(quint8(s[4]), 0x03);
    }
    EXPECT_EQ(f.w.Text3.text(), demo::demoText());
    // After the play-out wait the cycle starts over with phase marker 1.
    QList<int> last;
    for (const char b : frames.last())
        last << int(quint8(b));
    EXPECT_EQ(last, fixed[int(demo::TestFrame::Phase1)]);
    EXPECT_EQ(f.controller().logText().count(QStringLiteral("发出一帧")), frames.size());

    f.controller().Form_Unload();
    EXPECT_FALSE(f.controller().internalTestRunning());
    EXPECT_FALSE(timer.pending());
    EXPECT_TRUE(
        f.controller().logText().endsWith(demo::InternalTestRunner::stoppedLine() + QStringLiteral("\r\n")));
}

} // namespace
