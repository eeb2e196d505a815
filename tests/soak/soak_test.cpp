// Long runs, outside the default suite (label "soak"): continuous playback against the virtual
// chip for 10^5 synthesis rounds, and ten internal-test cycles on a replaced clock. Afterwards
// the log holds exactly what was sent and received, and resident memory has grown by little
// more than the log itself.

#include "core/console_controller.h"
#include "demo/internal_test_cycle.h"
#include "serial/qt_serial_link.h"
#include "sim/pty_chip.h"
#include "support/console_fixture.h"
#include "support/held_step_timer.h"
#include "support/memory_views.h"
#include "support/no_hid_backend.h"
#include "support/resident_memory.h"

#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using testing_support::residentBytes;

namespace {

int envInt(const char* name, int fallback)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? fallback : value.toInt();
}

TEST(Soak, ContinuousPlaybackForAHundredThousandRounds)
{
    const int rounds = envInt("TQX_SOAK_ROUNDS", 100'000);
    QTemporaryDir dir;
    sim::PtyChip chip;
    chip.setTimeScale(2000.0);
    QString error;
    ASSERT_TRUE(chip.open(&error)) << error.toStdString();
    view::MemoryWindow w;
    serial::QtSerialLink link;
    testing_support::NoHidBackend hid;
    // The countdown moves only when the test ticks it: one second lasts the whole run.
    auto held = std::make_unique<testing_support::HeldStepTimer>();
    testing_support::HeldStepTimer& countdown = *held;
    core::ConsoleClocks clocks;
    clocks.playback = std::move(held);
    core::ConsoleController c(w.views(), link, hid, core::ConsolePaths{dir.path(), dir.path(), dir.path()},
                              std::move(clocks));
    serial::PortMap map;
    map.set(1, chip.slavePath());
    c.setPortMap(map);
    c.Form_Load();
    w.Combo2.setCurrentIndex(3); // 115200 baud: the shortest gathering
    c.Combo2_Click();
    ASSERT_TRUE(link.isOpen());

    // Counted from here: the power-on 0x4A was sent before the port opened.
    quint64 repliesSent = 0;
    QObject::connect(&chip, &sim::PtyChip::bytesSent, &chip,
                     [&](const QByteArray& b) { repliesSent += b.size(); });
    w.Text3.setText(QStringLiteral("你好"));
    w.Text2.setText(QStringLiteral("1"));
    const qint64 rssBefore = residentBytes();
    c.Command3_Click();
    const QString record = QStringLiteral("发出一帧，字节数 9\r\n");
    // Counted as the chip takes them: counting in the growing log at every tick would cost more
    // than the rounds themselves.
    // Waited for on the chip's signal: a poll that sleeps 10 ms between its looks (QTest::qWaitFor)
    // would hold every one of the rounds up by as much.
    {
        QEventLoop loop;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&chip, &sim::PtyChip::frameReceived, &loop, [&] {
            if (chip.chip().framesAccepted() >= quint64(rounds))
                loop.quit();
        });
        bound.start(rounds * 20);
        loop.exec();
    }
    ASSERT_GE(chip.chip().framesAccepted(), quint64(rounds));
    // End the run without a frame of its own (the countdown's end), so that every reply still has
    // a burst to itself.
    ASSERT_TRUE(countdown.fire());
    ASSERT_FALSE(c.playback().pending());
    // Until the chip is idle and every byte it sent has been read and logged.
    const auto replyLinesLogged = [&] { return c.logText().count(QStringLiteral("<---- 返回：")); };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return chip.chip().state() == sim::VirtualChip::State::Idle && link.bytesWaitingInSystem() == 0 &&
                   link.bytesAvailable() == 0 && quint64(replyLinesLogged()) == repliesSent;
        },
        5000));

    const qsizetype records = c.logText().count(record);
    const qsizetype replyLines = replyLinesLogged();
    EXPECT_GE(records, rounds);
    EXPECT_EQ(quint64(records), chip.chip().framesAccepted());
    EXPECT_EQ(quint64(replyLines), repliesSent);
    EXPECT_EQ(c.logText().count(QStringLiteral("4F  芯片空闲")),
              c.logText().count(QStringLiteral("41  接收成功")));
    const qint64 logBytes = c.logText().size() * qint64(sizeof(QChar));
    const qint64 growth = residentBytes() - rssBefore;
    std::printf("soak: %lld rounds, %lld reply lines, log %lld bytes, resident growth %lld bytes\n",
                (long long)records, (long long)replyLines, (long long)logBytes, (long long)growth);
    // The log held twice over (controller and in-memory box) plus allocator slack.
    EXPECT_LT(growth, 3 * logBytes + (16 << 20));
    c.Form_Unload();
}

// Every wait ends at once, on the next turn of the event loop, until the waits reach a budget:
// then the test holds where it is.
class InstantTimer : public demo::StepTimer {
public:
    explicit InstantTimer(qint64 budgetMs) : m_budgetMs(budgetMs) {}
    void start(int ms, std::function<void()> done) override
    {
        if (totalMs + ms > m_budgetMs) {
            held = true;
            return;
        }
        totalMs += ms;
        m_done = std::move(done);
        QTimer::singleShot(0, &m_context, [this] {
            if (auto done = std::exchange(m_done, nullptr))
                done();
        });
    }
    void cancel() override { m_done = nullptr; }
    qint64 totalMs = 0;
    bool held = false;

private:
    qint64 m_budgetMs;
    QObject m_context;
    std::function<void()> m_done;
};

TEST(Soak, TenInternalTestCyclesOnAReplacedClock)
{
    const qint64 cycleMs = demo::cycleWaitMs(demo::internalTestSchedule(), 4091);
    auto timer = std::make_unique<InstantTimer>(10 * cycleMs);
    InstantTimer* clock = timer.get();
    core::ConsoleClocks clocks;
    clocks.internalTest = std::move(timer);
    testing_support::ConsoleFixture f(std::move(clocks));
    f.load();
    const qint64 rssBefore = residentBytes();
    f.controller().Command14_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock->held; }, 120'000));
    f.controller().Command14_Click(); // the second press stops it
    EXPECT_FALSE(f.controller().internalTestRunning());
    EXPECT_EQ(clock->totalMs, 10 * cycleMs);

    // Every frame of the log went out whole, in one or two writes.
    const QString log = f.controller().logText();
    const QString lead = QStringLiteral("发出一帧，字节数 ");
    qsizetype records = 0;
    qint64 recordedBytes = 0;
    for (qsizetype at = log.indexOf(lead); at >= 0; at = log.indexOf(lead, at + 1)) {
        ++records;
        recordedBytes += log.mid(at + lead.size(), 6).section(QLatin1Char('\r'), 0, 0).toLongLong();
    }
    EXPECT_EQ(recordedBytes, f.link.written().size());
    // Ten cycles and the first frame of the eleventh.
    const QList<demo::Step> schedule = demo::internalTestSchedule();
    const int framesPerCycle = int(std::count_if(schedule.begin(), schedule.end(), [](const demo::Step& s) {
        return s.kind == demo::Step::Send || s.kind == demo::Step::Synthesize;
    }));
    EXPECT_EQ(records, 10 * framesPerCycle + 1);
    const qint64 growth = residentBytes() - rssBefore;
    std::printf("internal test: 10 cycles, %lld frames, log %lld bytes, resident growth %lld bytes\n",
                (long long)records, (long long)f.controller().logText().size() * 2, (long long)growth);
    EXPECT_LT(growth, 3 * f.controller().logText().size() * qint64(sizeof(QChar)) + (16 << 20));
}

} // namespace
