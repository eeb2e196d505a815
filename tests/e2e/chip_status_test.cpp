// The status bar's chip field against the virtual chip, over a real pseudo terminal with the
// real QSerialPort, and on the simulated bridge: 播音中 while it speaks, 上一帧 after its 4F,
// standby, no answer, and unknown once the port changes.

#include "core/console_controller.h"
#include "sim/simulated_bridge.h"
#include "sim/virtual_chip.h"
#include "support/chip_console.h"
#include "support/fake_serial_link.h"
#include "support/memory_views.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kIdle = QStringLiteral("<---- 返回：4F  芯片空闲\r\n");
// Matches the idle field only when it also carries the last frame's times, for example "芯片：空闲
// 上一帧：接收 12 ms，播音 1.25 秒"; a bare "芯片：空闲" does not match.
const QRegularExpression
    kLastFrame(QStringLiteral("^芯片：空闲  上一帧：接收 \\d+ ms，播音 \\d+\\.\\d\\d 秒$"));

// The console on the chip (COM2 stands for a device that is not there), and its chip field.
class StatusConsole : public testing_support::ChipConsole {
public:
    const QString& chipField() const { return w.status.chip; }
    bool waitForField(const QString& start, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return chipField().startsWith(start); }, ms);
    }
};

TEST(ChipStatusField, SpeakingCountsThenTheLastFrameIsShown)
{
    StatusConsole c;
    ASSERT_TRUE(c.opened);
    c.w.Text3.setText(QString(80, QChar(0x4E00))); // a second of speech at twenty times real time
    c.controller->Command6_Click();
    ASSERT_TRUE(c.waitForField(QStringLiteral("芯片：播音中 ")));
    const QString first = c.chipField();
    // The seconds count while it speaks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.chipField() != first; }, 5000));
    if (!c.log().contains(kIdle)) {
        EXPECT_TRUE(c.chipField().startsWith(QStringLiteral("芯片：播音中 "))) << c.chipField().toStdString();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.log().contains(kIdle); }, 10000));
    EXPECT_TRUE(kLastFrame.match(c.chipField()).hasMatch()) << c.chipField().toStdString();
    const session::Frame f = c.controller->session().record().frame(0);
    EXPECT_EQ(f.verdict, session::Verdict::Accepted);
    ASSERT_TRUE(f.spokenMicros());
    EXPECT_GT(*f.spokenMicros(), 500'000);
}

TEST(ChipStatusField, PauseStandbyAndWakeUp)
{
    StatusConsole c;
    ASSERT_TRUE(c.opened);
    c.w.Text3.setText(QString(400, QChar(0x4E00)));
    c.controller->Command6_Click();
    ASSERT_TRUE(c.waitForField(QStringLiteral("芯片：播音中 ")));
    c.controller->Command8_Click();
    ASSERT_TRUE(c.waitForField(QStringLiteral("芯片：暂停")));
    c.controller->Command5_Click();
    ASSERT_TRUE(c.waitForField(QStringLiteral("芯片：待机")));
    // In standby the chip ignores the frame: unanswered, and still standby.
    c.controller->Command28_Click();
    const session::SessionRecord& record = c.controller->session().record();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return record.frame(record.size() - 1).verdict == session::Verdict::Unanswered; }, 5000));
    EXPECT_EQ(c.chipField(), QStringLiteral("芯片：待机  上一帧：无应答"));
    c.controller->Command11_Click();
    ASSERT_TRUE(c.waitForField(QStringLiteral("芯片：空闲")));
}

TEST(ChipStatusField, NoAnswerWithinASecondThenUnknownOnAnotherPort)
{
    StatusConsole c;
    ASSERT_TRUE(c.opened);
    c.chip.chip().setSilent(true);
    c.controller->Command7_Click();
    ASSERT_TRUE(c.waitForField(QStringLiteral("芯片：无应答"), 5000));
    EXPECT_EQ(c.controller->session().record().frame(0).verdict, session::Verdict::Unanswered);
    c.w.Combo1.setValue(1);
    c.controller->Combo1_Click();
    EXPECT_EQ(c.chipField(), QStringLiteral("芯片：未知  上一帧：无应答"));
}

TEST(ChipStatusField, TheBridgeIsPairedFromItsLastReport)
{
    QTemporaryDir dir;
    view::MemoryWindow w;
    testing_support::FakeSerialLink link;
    sim::SimulatedBridge::Options options;
    options.timeScale = 20.0;
    sim::SimulatedBridge board(options);
    core::ConsoleController controller(
        w.views(), link, board,
        core::ConsolePaths{dir.path(), QCoreApplication::applicationDirPath(), dir.path()});
    controller.Form_Load();
    w.Option4.setChecked(true);
    controller.Option4_Click();
    EXPECT_EQ(w.status.chip, QStringLiteral("芯片：未知"));
    w.Text3.setText(QString(100, QChar(0x4E00))); // 205 bytes: six full reports and a last one
    controller.Command6_Click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w.status.chip.startsWith(QStringLiteral("芯片：播音中 ")); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kLastFrame.match(w.status.chip).hasMatch(); }, 10000))
        << w.status.chip.toStdString();
    const session::Frame f = controller.session().record().frame(0);
    ASSERT_TRUE(f.answer);
    EXPECT_EQ(f.answer->code, 0xAA);
    EXPECT_EQ(f.bytes, 205u);
    ASSERT_TRUE(f.wireEnd);
    EXPECT_GT(*f.wireEnd, f.sent);
}

} // namespace
