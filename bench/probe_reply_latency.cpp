// The time from a status byte's write at the chip's end of the line (the master of a pseudo
// terminal) to its line in the console's work log, through the real QSerialPort and the
// controller, at 4800, 9600 and 115200 baud. The bytes come one at a time with the line quiet
// in between, 0x41 and 0x4F in turn. Prints the median, the 99th percentile and the maximum.
//
//     bench_probe_reply_latency [rounds per speed, default 1000]

#include "support/pty_pair.h"
#include "support/timed_console.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QElapsedTimer g_clock;

double at(const std::vector<double>& sorted, double fraction)
{
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * fraction))];
}

void probe(int speedIndex, int rounds)
{
    testing_support::PtyPair pty;
    bench_support::TimedConsole console(pty.path(), speedIndex, g_clock);
    bench_support::TimedLog& log = console.log;
    const int baud = console.baud;

    std::vector<double> latencies;
    QEventLoop loop;
    log.onReply = [&] { loop.quit(); };
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (int i = 0; i < rounds; ++i) {
        const size_t before = log.replyTimes.size();
        const qint64 written = g_clock.nsecsElapsed();
        pty.write(i % 2 ? "O" : "A");
        timeout.start(2000);
        if (log.replyTimes.size() == before)
            loop.exec();
        if (log.replyTimes.size() != before + 1)
            break;
        latencies.push_back(double(log.replyTimes[before] - written) / 1e6);
        // The line stays quiet for a moment, as between the chip's replies to two frames.
        timeout.start(2);
        loop.exec();
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("baud %6d: %zu replies; write-to-log median %.3f ms, p99 %.3f ms, max %.3f ms\n", baud,
                latencies.size(), at(latencies, 0.5), at(latencies, 0.99),
                latencies.empty() ? 0 : latencies.back());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_clock.start();
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1000;
    for (int i = 0; i < int(serial::kLineSpeeds.size()); ++i)
        if (serial::kLineSpeeds[i].baudRate != 57600)
            probe(i, rounds);
    return 0;
}
