// The session timeline with 10⁵ frames: the longest stall of the event loop while the window
// follows a fast session (a frame with its 41 and 4F every millisecond), the time to paint the
// plot and to export the table (and the longest stall while the export button's CSV is made
// beside the window), and the session record's bytes a frame. Prints medians of five runs.
//   QT_QPA_PLATFORM=offscreen build/default/bin/bench_probe_timeline
// With "copy [frames]" (10⁶ by default): Ctrl+C of all rows of the table, three times; the time
// from the key to the clipboard holding every row, the longest event-loop gap meanwhile and the
// window thread's longest processor time in one gap (its own work, without the machine's delays).
//   QT_QPA_PLATFORM=offscreen build/default/bin/bench_probe_timeline copy 1000000

#include "session/session_record.h"
#include "ui/timeline_plot.h"
#include "ui/timeline_table_model.h"
#include "ui/timeline_window.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kFrames = 100'000;
constexpr int kRuns = 5;
constexpr int kFollowMs = 3000;

QElapsedTimer g_clock;

// The calling thread's processor time.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

session::Micros now()
{
    return g_clock.nsecsElapsed() / 1000;
}

const QByteArray kSynthesis = QByteArray::fromHex("FD000B0101C4E3BAC3CAC0BDE7C4E3BAC3");
const QString kLabel = QStringLiteral("你好世界你好世界");

// One round of continuous playback as the console records it: the frame, its 41, its 4F.
void addRound(session::SessionRecord& record, session::Micros at)
{
    record.sent(kSynthesis, at, 1'766'000'000'000 + at / 1000,
                at + session::lineMicros(kSynthesis.size(), 9600), kLabel);
    record.replied(0x41, at + 15'000);
    record.replied(0x4F, at + 15'000 + 400'000);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The longest gap between the ticks of a 1 ms timer while `work` runs on its own timer.
double longestGapMs(int forMs, const std::function<void()>& work)
{
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    qint64 last = 0;
    qint64 worst = 0;
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        const qint64 t = g_clock.nsecsElapsed();
        if (last > 0)
            worst = std::max(worst, t - last);
        last = t;
    });
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    feed.setInterval(1);
    QObject::connect(&feed, &QTimer::timeout, &feed, work);
    QEventLoop loop;
    QTimer::singleShot(forMs, &loop, &QEventLoop::quit);
    probe.start();
    feed.start();
    loop.exec();
    return double(worst) / 1e6;
}

// Ctrl+C of every row of a table of `frames` rows, as the key reaches the table.
int copyAllRows(int frames)
{
    session::SessionRecord record;
    session::Micros t = now() - session::Micros(frames) * 500'000;
    for (int i = 0; i < frames; ++i, t += 500'000)
        addRound(record, t);
    ui::TimelineWindow window(record, now);
    window.show();
    window.refresh();
    QCoreApplication::processEvents();
    window.table()->selectAll();
    QCoreApplication::processEvents();
    QClipboard* clipboard = QGuiApplication::clipboard();
    std::vector<double> times, gaps, cpuGaps;
    clipboard->clear();
    QCoreApplication::processEvents();
    // The second and third copies replace the rows on the clipboard, as a Ctrl+C again does.
    for (int run = 0; run < 3; ++run) {
        bool copied = false;
        const QMetaObject::Connection changed = QObject::connect(
            clipboard, &QClipboard::dataChanged, [&] { copied = !clipboard->text().isEmpty(); });
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        // Beside each gap's wall time, the window thread's own processor time in it: a gap much
        // longer than its processor time is the machine's (the thread waited for a core).
        qint64 last = g_clock.nsecsElapsed();
        qint64 lastCpu = threadCpuNs();
        qint64 worst = 0;
        qint64 worstCpu = 0;
        QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
            const qint64 at = g_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            worst = std::max(worst, at - last);
            worstCpu = std::max(worstCpu, cpu - lastCpu);
            last = at;
            lastCpu = cpu;
        });
        probe.start();
        QElapsedTimer time;
        time.start();
        QCoreApplication::postEvent(window.table(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier));
        double copiedMs = 0;
        while (!copied && time.elapsed() < 120'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        copiedMs = double(time.nsecsElapsed()) / 1e6;
        // A few more turns of the loop: a stall right after the copy counts too.
        while (time.elapsed() < copiedMs + 50)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        probe.stop();
        QObject::disconnect(changed);
        const qsizetype lines = clipboard->text().count(u'\n');
        if (!copied || lines != frames + 1) {
            std::fprintf(stderr, "copy %d: %lld lines on the clipboard, %d rows\n", run, (long long)lines,
                         frames);
            return 1;
        }
        times.push_back(copiedMs);
        gaps.push_back(double(worst) / 1e6 - 1.0);
        cpuGaps.push_back(double(worstCpu) / 1e6);
    }
    std::printf("Ctrl+C of %d rows: %.0f ms to the clipboard (runs %.0f, %.0f, %.0f), longest event-loop gap "
                "%.1f ms (runs %.1f, %.1f, %.1f), the window thread's longest processor time between two "
                "events %.1f ms (runs %.1f, %.1f, %.1f)\n",
                frames, median(times), times[0], times[1], times[2], median(gaps), gaps[0], gaps[1], gaps[2],
                median(cpuGaps), cpuGaps[0], cpuGaps[1], cpuGaps[2]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    g_clock.start();
    if (argc > 1 && QByteArray(argv[1]) == "copy")
        return copyAllRows(argc > 2 ? QByteArray(argv[2]).toInt() : 1'000'000);

    std::vector<double> gaps, idleGaps, paints, paintsSmall, csvs, exportGaps, exportStarts;
    double bytesPerFrame = 0;
    for (int run = 0; run < kRuns; ++run) {
        session::SessionRecord record;
        session::Micros t = now() - session::Micros(kFrames) * 500'000;
        for (int i = 0; i < kFrames; ++i, t += 500'000)
            addRound(record, t);
        bytesPerFrame = double(record.memoryBytes()) / double(record.size());

        ui::TimelineWindow window(record, now);
        window.show();
        window.refresh();
        app.processEvents();

        // The floor: the same probe with the window shown and nothing happening.
        idleGaps.push_back(longestGapMs(500, [] {}));
        // A fast session: a round every millisecond, the window following it.
        gaps.push_back(longestGapMs(kFollowMs, [&] {
            addRound(record, now());
            window.sessionChanged();
        }));

        QImage image(window.plot()->size(), QImage::Format_RGB32);
        QElapsedTimer paint;
        paint.start();
        for (int i = 0; i < 20; ++i) {
            QPainter p(&image);
            window.plot()->render(p, image.size());
        }
        paints.push_back(double(paint.nsecsElapsed()) / 20e6);

        QElapsedTimer csv;
        csv.start();
        const QByteArray bytes = window.model()->csv();
        csvs.push_back(double(csv.nsecsElapsed()) / 1e6);
        if (bytes.isEmpty())
            return 1;
        // The table exported as its button does it: made and written beside the window.
        QTemporaryDir dir;
        QElapsedTimer start;
        start.start();
        window.startExport(dir.filePath(QStringLiteral("t.csv")), true);
        exportStarts.push_back(double(start.nsecsElapsed()) / 1e6);
        exportGaps.push_back(longestGapMs(600, [] {}));
        if (window.exporting())
            return 1;

        session::SessionRecord small;
        for (int i = 0; i < 10; ++i)
            addRound(small, now() - (10 - i) * 500'000);
        ui::TimelinePlot smallPlot(small, now);
        smallPlot.resize(window.plot()->size());
        smallPlot.refresh();
        QElapsedTimer paintSmall;
        paintSmall.start();
        for (int i = 0; i < 20; ++i) {
            QPainter p(&image);
            smallPlot.render(p, image.size());
        }
        paintsSmall.push_back(double(paintSmall.nsecsElapsed()) / 20e6);
    }
    std::printf("frames in the record: %d (+ ~%d added while following)\n", kFrames, kFollowMs);
    std::printf("longest event-loop gap, following a round a ms: median %.2f ms (idle window: %.2f ms)\n",
                median(gaps), median(idleGaps));
    std::printf("plot paint: %.2f ms with 1e5 frames, %.2f ms with 10 (ratio %.2f)\n", median(paints),
                median(paintsSmall), median(paints) / median(paintsSmall));
    std::printf("table CSV of 1e5 frames: %.0f ms\n", median(csvs));
    std::printf("the export button's CSV of 1e5 frames: %.2f ms to begin (the record copied), then the "
                "longest event-loop gap while it is made and written %.2f ms\n",
                median(exportStarts), median(exportGaps));
    std::printf("session record: %.1f bytes a frame\n", bytesPerFrame);
    return 0;
}
