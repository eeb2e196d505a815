// A probe of the console's controller against the virtual chip over a pseudo terminal with the
// real QSerialPort. It records (a) the time from the chip's last reply byte to the reply's line
// in the work log and (b) the longest stall of the event loop, during synthesis/reply rounds,
// during a burst of garbage from the chip and during a flood of the version code 0x53. Prints
// medians and maxima.

#include "sim/pty_chip.h"
#include "support/timed_console.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QElapsedTimer g_clock;

// Measures the longest gap between ticks of a 1 ms timer: what a stalled event loop shows.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = g_clock.nsecsElapsed();
            if (m_last > 0)
                m_worst = std::max(m_worst, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_worst = 0;
        m_last = 0;
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        return double(m_worst) / 1e6 - 1.0; // beyond the timer's own interval
    }

private:
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool runUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() > ms)
            loop.quit();
    });
    tick.start(0);
    loop.exec();
    return done();
}

void probe(int speedIndex, int rounds, int garbage)
{
    sim::PtyChip chip;
    chip.setTimeScale(100.0);
    QString error;
    if (!chip.open(&error)) {
        std::fprintf(stderr, "virtual chip: %s\n", qPrintable(error));
        return;
    }
    bench_support::TimedConsole console(chip.slavePath(), speedIndex, g_clock);
    view::MemoryWindow& window = console.window;
    bench_support::TimedLog& log = console.log;
    serial::QtSerialLink& link = console.link;
    core::ConsoleController& controller = console.controller;
    const int baud = console.baud;

    std::vector<qint64> lastByteTimes;
    QObject::connect(&chip, &sim::PtyChip::bytesSent, &chip,
                     [&](const QByteArray&) { lastByteTimes.push_back(g_clock.nsecsElapsed()); });

    window.Text3.setText(QStringLiteral("你好"));
    StallMeter stalls;
    stalls.start();
    std::vector<double> latencies;
    int completed = 0;
    for (int i = 0; i < rounds; ++i) {
        const size_t before = log.replyTimes.size();
        lastByteTimes.clear();
        controller.Command6_Click();
        // 0x41 at once, then 0x4F when the two characters have been spoken.
        if (!runUntil([&] { return log.replyTimes.size() >= before + 2; }, 2000))
            break;
        // Each reply byte is written by the chip on its own; pair each with its line.
        const size_t n = std::min<size_t>(lastByteTimes.size(), 2);
        for (size_t k = 0; k < n; ++k)
            latencies.push_back(double(log.replyTimes[before + k] - lastByteTimes[k]) / 1e6);
        ++completed;
    }
    const double roundStall = stalls.stopMs();

    stalls.start();
    const qsizetype logBefore = controller.logText().size();
    chip.chip().injectGarbage(garbage, 11);
    chip.pump();
    runUntil([&] { return chip.unsentBytes() == 0 && link.bytesAvailable() == 0; }, 20000);
    runUntil([] { return false; }, 200);
    const double garbageStall = stalls.stopMs();
    const qsizetype logGrowth = controller.logText().size() - logBefore;

    // A flood of the version code: every burst is a version line, cut to its first 64 bytes.
    stalls.start();
    const qsizetype linesBefore = controller.logText().count(QStringLiteral("\r\n"));
    chip.chip().injectBytes(QByteArray(garbage, 'S'));
    chip.pump();
    runUntil([&] { return chip.unsentBytes() == 0 && link.bytesAvailable() == 0; }, 20000);
    runUntil([] { return false; }, 200);
    const double floodStall = stalls.stopMs();
    qsizetype longestLine = 0;
    const QString logAfter = controller.logText();
    for (const QStringView line : QStringView(logAfter).split(QStringLiteral("\r\n")))
        longestLine = std::max(longestLine, line.size());
    const qsizetype floodLines = logAfter.count(QStringLiteral("\r\n")) - linesBefore;

    std::sort(latencies.begin(), latencies.end());
    std::printf(
        "baud %d: quiet gap %.3f ms; %d rounds; reply-to-log latency median %.3f ms, p99 %.3f ms, max %.3f "
        "ms;"
        " longest stall %.3f ms during rounds, %.3f ms during %d garbage bytes (log grew %lld chars)\n",
        baud, serial::burstGapMicros(baud) / 1000.0, completed, median(latencies),
        latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100],
        latencies.empty() ? 0 : latencies.back(), roundStall, garbageStall, garbage, (long long)logGrowth);
    std::printf("baud %d: %d bytes of 0x53: longest stall %.3f ms, %lld lines, longest line %lld chars\n",
                baud, garbage, floodStall, (long long)floodLines, (long long)longestLine);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_clock.start();
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int garbage = argc > 2 ? std::atoi(argv[2]) : 100000;
    probe(1, rounds, garbage); // 9600 baud, the default
    probe(3, rounds, garbage); // 115200 baud
    return 0;
}
