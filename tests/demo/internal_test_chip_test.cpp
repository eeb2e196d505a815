// The internal test against the virtual chip over a real pseudo terminal with the real
// QSerialPort, its waits shortened by the same factor as the chip's clock runs fast.

#include "core/console_controller.h"
#include "demo/internal_test_cycle.h"
#include "serial/qt_serial_link.h"
#include "sim/pty_chip.h"
#include "support/memory_views.h"
#include "support/no_hid_backend.h"
#include "support/pty_pair.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <ctime>

namespace {

// A 670.9 s cycle in about 7 s. The chip gives up a frame whose bytes pause for 100 ms of its
// time; at this scale that is 1 ms, more than the pseudo terminal takes to pass on the second
// half of a long frame.
constexpr double kTimeScale = 100.0;

const QString kPhase1Record = QStringLiteral("----> FD 00 0C 01 01 73 6F 75 6E 64 31 30 31 20 31 \r\n");

// The longest stretch between two ticks of a 1 ms timer, counted in this thread's CPU time: how
// long the event loop was held by work of its own. Wall-clock gaps would also count the time
// the shared machine gave to other processes.
class StallProbe {
public:
    StallProbe()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] {
            const qint64 now = threadCpuUs();
            longestMs = std::max(longestMs, (now - m_lastUs) / 1000);
            m_lastUs = now;
        });
        m_lastUs = threadCpuUs();
        m_tick.start();
    }
    qint64 longestMs = 0;

private:
    static qint64 threadCpuUs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
    }
    QTimer m_tick;
    qint64 m_lastUs = 0;
};

TEST(InternalTestOnTheChip, AWholeCycleReachesTheChipAndTheWindowStaysServiced)
{
    QTemporaryDir dir;
    sim::PtyChip chip;
    chip.setTimeScale(kTimeScale);
    QString error;
    ASSERT_TRUE(chip.open(&error)) << error.toStdString();
    view::MemoryWindow w;
    serial::QtSerialLink link;
    testing_support::NoHidBackend hid;
    core::ConsolePaths paths{dir.path(), QCoreApplication::applicationDirPath(), dir.path()};
    core::ConsoleClocks clocks;
    clocks.internalTest = std::make_unique<demo::QtStepTimer>(1.0 / kTimeScale);
    core::ConsoleController controller(w.views(), link, hid, paths, std::move(clocks));
    serial::PortMap map;
    map.set(1, chip.slavePath());
    controller.setPortMap(map);
    controller.Form_Load();
    ASSERT_TRUE(link.isOpen());
    QSignalSpy received(&chip, &sim::PtyChip::frameReceived);

    StallProbe probe;
    controller.Command14_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.logText().count(kPhase1Record) >= 2; }, 30000));
    controller.Command14_Click(); // the second press stops it
    const int sent = int(controller.logText().count(QStringLiteral("发出一帧")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() >= sent; }, 5000));

    EXPECT_LE(probe.longestMs, 16);
    EXPECT_EQ(received.count(), sent);
    for (const QList<QVariant>& frame : received)
        EXPECT_EQ(frame[1].value<sim::VirtualChip::FrameOutcome>(), sim::VirtualChip::FrameOutcome::Accepted)
            << frame[0].toByteArray().left(8).toHex(' ').toStdString() << ", "
            << frame[0].toByteArray().size() << " bytes";
    EXPECT_GT(controller.logText().count(QStringLiteral("<---- 返回：41  接收成功")), 0);
    EXPECT_FALSE(controller.internalTestRunning());

    // Stopped means stopped: nothing more goes out.
    QTest::qWait(100);
    EXPECT_EQ(controller.logText().count(QStringLiteral("发出一帧")), sent);
}

} // namespace
