// What the USB bridge costs the UI thread: a whole 517-byte frame through the simulated board
// (16 acknowledged full reports and a last report; on a board that acknowledges last reports
// and one that does not), cutting such a frame into reports, one
// read with nothing queued, one enumeration of the real HID devices, and the event loop's
// longest gap between 1 ms ticks while the bridge is open with nothing to read, and while
// frames are being sent.

#include "bridge/bridge_link.h"
#include "bridge/bridge_reports.h"
#include "bridge/hidapi_backend.h"
#include "protocol/frame.h"
#include "sim/simulated_bridge.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

struct CountingHost {
    explicit CountingHost(bridge::BridgeLink& link)
    {
        QObject::connect(&link, &bridge::BridgeLink::message, &link, [this] { ++messages; });
        QObject::connect(&link, &bridge::BridgeLink::logLine, &link, [this] { ++lines; });
        QObject::connect(&link, &bridge::BridgeLink::acknowledged, &link, [this] { ++acks; });
    }
    int messages = 0;
    int lines = 0;
    int acks = 0;
};

// Runs the event loop until the link has sent every frame it was given.
void sendWhole(bridge::BridgeLink& link, const QByteArray& frame)
{
    link.send(frame, int(frame.size()) - 1);
    while (link.sending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

const QByteArray& frame517()
{
    static const QByteArray frame = frame::synthesis(1, QByteArray(frame::kBridgeMaxTextBytes, 'a'));
    return frame;
}

// Argument 1: a board that acknowledges every full and last report; 0: full reports only.
void FrameThroughSimulatedBridge(benchmark::State& state)
{
    sim::SimulatedBridge::Options options;
    options.acknowledgements.lastReports = state.range(0) != 0;
    sim::SimulatedBridge board(options);
    bridge::BridgeLink link(board);
    CountingHost host(link);
    link.discover();
    for (auto _ : state)
        sendWhole(link, frame517());
    if (host.messages != 0)
        state.SkipWithError("the simulated bridge did not answer");
    state.SetItemsProcessed(state.iterations());
    state.counters["acks_per_frame"] = double(host.acks) / double(state.iterations());
}
BENCHMARK(FrameThroughSimulatedBridge)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

void CutFrame517(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bridge::cutFrame(frame517(), int(frame517().size()) - 1));
}
BENCHMARK(CutFrame517);

void ReadWithNothingQueued(benchmark::State& state)
{
    sim::SimulatedBridge board;
    bridge::BridgeLink link(board);
    CountingHost host(link);
    link.discover();
    for (auto _ : state)
        link.readReport();
}
BENCHMARK(ReadWithNothingQueued);

// Discovery runs before every report; this is what the enumeration of the real HID devices
// costs on the machine at hand.
void HidapiEnumerate(benchmark::State& state)
{
    bridge::HidapiBackend backend;
    for (auto _ : state)
        benchmark::DoNotOptimize(backend.enumerate(bridge::kBridgeVendorId, bridge::kBridgeProductId));
}
BENCHMARK(HidapiEnumerate)->Unit(benchmark::kMicrosecond);

// Runs the event loop for a second with the bridge open and a 1 ms probe timer, and when sending,
// a new 517-byte frame whenever the last one is through; reports the longest gap between two probe ticks.
void measureStall(benchmark::State& state, bool sending)
{
    sim::SimulatedBridge board;
    bridge::BridgeLink link(board);
    CountingHost host(link);
    link.discover();

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    int frames = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, &link, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    QTimer sender;
    sender.setInterval(0);
    QObject::connect(&sender, &QTimer::timeout, &link, [&] {
        if (link.sending())
            return; // the next frame once this one is through
        link.send(frame517(), int(frame517().size()) - 1);
        ++frames;
    });

    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        clock.start();
        lastTick = 0;
        probe.start();
        if (sending)
            sender.start();
        loop.exec();
        sender.stop();
        probe.stop();
    }
    state.counters["longest_gap_ms"] = double(longestGap) / 1e6;
    if (sending)
        state.counters["frames"] = frames;
}

void EventLoopStallWithQuietBridge(benchmark::State& state)
{
    measureStall(state, false);
}
BENCHMARK(EventLoopStallWithQuietBridge)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void EventLoopStallWhileSendingFrames(benchmark::State& state)
{
    measureStall(state, true);
}
BENCHMARK(EventLoopStallWhileSendingFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
