// The controller with the real QSerialPort on pseudo terminals: what reaches the other end,
// replies read as one burst, and a device that vanishes and comes back.

#include "core/console_controller.h"
#include "core/memory_views.h"
#include "serial/qt_serial_link.h"
#include "support/no_hid_backend.h"
#include "support/pty_pair.h"
#include "support/hex_text.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

using testing_support::PtyPair;
using testing_support::waitFor;

namespace {

// COM1 is a symbolic link to a pseudo terminal, so that a device can vanish and come back under
// the same name, as a USB adapter does.
class SerialConsole {
public:
    SerialConsole()
    {
        m_link = QDir(dir.path()).filePath(QStringLiteral("ttyCOM1"));
        attach(*pty);
        core::ConsolePaths paths{dir.path(), QCoreApplication::applicationDirPath(), dir.path()};
        controller = std::make_unique<core::ConsoleController>(w.views(), link, hid, paths);
        serial::PortMap map;
        map.set(1, m_link);
        controller->setPortMap(map);
    }
    void attach(const PtyPair& p)
    {
        QFile::remove(m_link);
        QFile::link(p.path(), m_link);
    }
    void detach() { QFile::remove(m_link); }

    QTemporaryDir dir;
    std::unique_ptr<PtyPair> pty = std::make_unique<PtyPair>();
    view::MemoryWindow w;
    serial::QtSerialLink link;
    testing_support::NoHidBackend hid;
    std::unique_ptr<core::ConsoleController> controller;

private:
    QString m_link;
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(SerialEndToEnd, FramesReachTheOtherEndAndRepliesAreLogged)
{
    SerialConsole s;
    ASSERT_TRUE(s.pty->ok());
    s.controller->Form_Load();
    ASSERT_TRUE(s.link.isOpen());
    s.w.Text3.setText(QStringLiteral("你好"));
    s.controller->Command6_Click();
    EXPECT_EQ(s.pty->readExactly(9), support::fromHex("FD 00 06 01 01 C4 E3 BA C3"));
    s.pty->write("AO");
    ASSERT_TRUE(waitFor([&] { return s.controller->logText().contains(QStringLiteral("芯片空闲")); }));
    EXPECT_TRUE(s.controller->logText().endsWith(
        QStringLiteral("<---- 返回：41  接收成功\r\n<---- 返回：4F  芯片空闲\r\n")));
}

TEST(SerialEndToEnd, ABurstSplitAcrossTwoWritesAt4800BaudIsReadTogether)
{
    SerialConsole s;
    s.controller->Form_Load();
    s.w.Combo2.setCurrentIndex(0);
    s.controller->Combo2_Click();
    ASSERT_EQ(s.pty->speed(), speed_t(B4800));
    // The version text arrives in two pieces two milliseconds apart, inside one gathering.
    s.pty->write("S");
    QElapsedTimer t;
    t.start();
    waitFor([&] { return t.elapsed() >= 2; }, 100);
    s.pty->write("V1.0");
    ASSERT_TRUE(waitFor([&] { return s.controller->logText().contains(QStringLiteral("软件版本号")); }));
    waitFor([] { return false; }, 50);
    EXPECT_EQ(s.controller->logText(), QStringLiteral("<---- 返回：58  软件版本号：SV1.0\r\n"));
}

TEST(SerialEndToEnd, RepliesStayUnreadWhileInterpretationIsOff)
{
    SerialConsole s;
    s.controller->Form_Load();
    s.w.Check1.setChecked(false);
    s.pty->write("A");
    waitFor([] { return false; }, 100);
    EXPECT_TRUE(s.controller->logText().isEmpty());
    s.w.Check1.setChecked(true);
    s.pty->write("O");
    ASSERT_TRUE(waitFor([&] { return !s.controller->logText().isEmpty(); }));
    waitFor([] { return false; }, 50);
    // Both bytes are read by the next burst.
    EXPECT_EQ(s.controller->logText(),
              QStringLiteral("<---- 返回：41  接收成功\r\n<---- 返回：4F  芯片空闲\r\n"));
}

TEST(SerialEndToEnd, ChoosingTheOpenPortAgainReopensIt)
{
    SerialConsole s;
    s.controller->Form_Load();
    s.controller->Combo1_Click();
    EXPECT_TRUE(s.link.isOpen());
    EXPECT_TRUE(s.w.messages.shown.isEmpty());
    s.controller->Command7_Click();
    EXPECT_EQ(s.pty->readExactly(4), support::fromHex("FD 00 01 02"));
}

TEST(SerialFaults, AVanishedDeviceIsClosedOnceToldOnceAndLeavesTheConsoleIdle)
{
    SerialConsole s;
    s.controller->Form_Load();
    s.pty->closeMaster();
    s.detach();
    ASSERT_TRUE(waitFor([&] { return s.controller->serialLost(); }));
    const double cpuBefore = cpuSeconds();
    waitFor([] { return false; }, 1000);
    const double cpuUsed = cpuSeconds() - cpuBefore;
    EXPECT_FALSE(s.link.isOpen());
    EXPECT_EQ(s.controller->logText().count(QStringLiteral("串口设备已断开")), 1);
    EXPECT_TRUE(s.w.status.port.contains(QStringLiteral("断开")));
    EXPECT_TRUE(s.w.messages.shown.isEmpty());
    // Idle: far below a busy loop's full second of processor time.
    EXPECT_LT(cpuUsed, 0.3);
    // Frames are still recorded, and go nowhere.
    s.controller->Command7_Click();
    EXPECT_TRUE(s.controller->logText().endsWith(QStringLiteral("----> FD 00 01 02 \r\n")));
}

TEST(SerialFaults, VanishingWhileALargeFrameIsWrittenIsHandledOnce)
{
    SerialConsole s;
    s.controller->Form_Load();
    s.w.Text3.setText(QString(4091, QLatin1Char('a')));
    s.controller->Command6_Click();
    s.pty->closeMaster();
    s.detach();
    ASSERT_TRUE(waitFor([&] { return s.controller->serialLost(); }));
    waitFor([] { return false; }, 300);
    EXPECT_EQ(s.controller->logText().count(QStringLiteral("串口设备已断开")), 1);
    EXPECT_EQ(s.controller->logText().count(QStringLiteral("发出一帧，字节数 4096")), 1);
}

TEST(SerialFaults, TheDeviceComesBackAndSendingWorks)
{
    SerialConsole s;
    s.controller->Form_Load();
    s.pty->closeMaster();
    s.detach();
    ASSERT_TRUE(waitFor([&] { return s.controller->serialLost(); }));

    // Plugged in again under the same name: the watch reopens it by itself.
    auto back = std::make_unique<PtyPair>();
    s.attach(*back);
    ASSERT_TRUE(waitFor([&] { return s.link.isOpen(); }, 4000));
    EXPECT_EQ(s.controller->logText().count(QStringLiteral("串口设备已恢复")), 1);
    s.controller->Command8_Click();
    EXPECT_EQ(back->readExactly(4), support::fromHex("FD 00 01 03"));

    // Choosing the port again also reopens it, on the same device.
    s.controller->Combo1_Click();
    ASSERT_TRUE(s.link.isOpen());
    s.controller->Command9_Click();
    EXPECT_EQ(back->readExactly(4), support::fromHex("FD 00 01 04"));
}

} // namespace
