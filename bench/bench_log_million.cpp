// The work log's box fed 10^6 records (offscreen platform), as continuous playback writes them:
// rounds of a frame's record (你好), its 41 and its 4F. Prints, as medians of batches:
//   - resident memory before, at 10^6 records, and after 清空;
//   - the cost of a record (appended, the box brought up to date and painted) at 0 and at 10^6;
//   - the longest event-loop gap (1 ms probe) while Ctrl+Home scrolls to the top, and while a
//     find goes through all of it (the one match is in the last record);
//   - Select All + Copy of all of it (checked against the log's text);
//   - the export at close (LOG.txt and the journal), in seconds, and the peak of resident memory
//     while it runs over the steady size before it.
// Usage: bench_log_million [records]

#include "core/work_log.h"
#include "support/hex_text.h"
#include "support/resident_memory.h"
#include "ui/log_view.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <malloc.h>

using testing_support::peakResidentBytes;
using testing_support::residentBytes;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The longest gap between ticks of a 1 ms timer, beyond its interval, while `until` is false.
class GapProbe {
public:
    GapProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const double now = m_clock.nsecsElapsed() / 1e6;
            m_longest = std::max(m_longest, now - m_last - 1.0);
            m_last = now;
        });
    }
    template <typename Until> double run(Until until, int timeoutMs)
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
        while (!until() && m_clock.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // A few more turns: the paint that follows the last step counts too.
        const qint64 end = m_clock.elapsed() + 50;
        while (m_clock.elapsed() < end)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
};

struct Feeder {
    core::WorkLog& log;
    const QByteArray frame = support::fromHex("FD 00 07 01 01 C4 E3 BA C3"); // 你好 in GBK
    qint64 records = 0;
    void one()
    {
        switch (records++ % 3) {
        case 0:
            log.recordFrame(frame, int(frame.size()));
            break;
        case 1:
            log.appendLine(QStringLiteral("<---- 返回：41  接收成功"));
            break;
        default:
            log.appendLine(QStringLiteral("<---- 返回：4F  芯片空闲"));
            break;
        }
    }
};

// Microseconds a record, appended and shown (the box refreshed and painted every record, as the
// event loop would between replies), as the median of batches.
double recordCost(Feeder& feed, ui::LogView& view, int batches, int perBatch)
{
    std::vector<double> perRecord;
    for (int b = 0; b < batches; ++b) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < perBatch; ++i) {
            feed.one();
            view.settle();
            view.viewport()->repaint();
        }
        perRecord.push_back(t.nsecsElapsed() / 1e3 / perBatch);
    }
    return median(perRecord);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const qint64 target = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1'000'000;

    QTemporaryDir dir;
    ui::LogView view;
    view.resize(560, 170);
    view.show();
    ui::ViewLogBox box(&view);
    core::WorkLog log(box, dir.path(), dir.path());
    log.openJournal();
    Feeder feed{log};
    QCoreApplication::processEvents();
    const qint64 rssStart = residentBytes();

    const double costAtZero = recordCost(feed, view, 9, 300);
    while (feed.records < target) {
        feed.one();
        if (feed.records % 3000 == 0)
            QCoreApplication::processEvents();
    }
    view.settle();
    QCoreApplication::processEvents();
    const double costAtTarget = recordCost(feed, view, 9, 300);
    const qint64 rssFull = residentBytes();
    const qint64 storeBytes = log.store().memoryBytes();
    const qint64 logBytes = log.store().byteCount();

    // Ctrl+Home: the top of the log, through the key as the user presses it.
    GapProbe probe;
    view.setFocus();
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
    QElapsedTimer scrollTime;
    scrollTime.start();
    QApplication::sendEvent(&view, &home);
    view.viewport()->repaint();
    const double scrollMs = scrollTime.nsecsElapsed() / 1e6;
    const double scrollGap = probe.run([] { return true; }, 1000);
    const bool atTop = view.topLine() == 0;

    // Find from the top for what only the last record holds.
    log.recordFrame(support::fromHex("FD 00 01 21"), 4);
    view.settle();
    view.setSelection({}, {});
    view.scrollToLine(0);
    QElapsedTimer findTime;
    findTime.start();
    view.find(QStringLiteral("fd 00 01 21"), false, false);
    const double findGap = probe.run([&] { return !view.finding(); }, 60'000);
    const double findMs = findTime.nsecsElapsed() / 1e6;
    const bool foundLast = view.anchor().line == view.store()->lineCount() - 2;

    // Select All + Copy.
    QElapsedTimer copyTime;
    copyTime.start();
    view.selectAll();
    view.copy();
    const double copyMs = copyTime.nsecsElapsed() / 1e6;
    // (The text is made for the comparison only, not kept: the console holds the store alone.)
    const bool copiedWhole = QGuiApplication::clipboard()->text() ==
                             log.store().text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QGuiApplication::clipboard()->clear();
    QCoreApplication::processEvents();

    // The export at close, then 清空 of what a second run would have. The steady size is read
    // with what the allocator holds free given back, as it would be after hours of playback.
    malloc_trim(0);
    const qint64 rssSteady = residentBytes();
    const bool peakReset = testing_support::resetPeakResident();
    QElapsedTimer exportTime;
    exportTime.start();
    const core::ExportResult exported = log.exportOnce();
    const double exportS = exportTime.nsecsElapsed() / 1e9;
    const qint64 rssPeak = peakResidentBytes();
    const qint64 logFileBytes = QFile(QDir(dir.path()).filePath(QStringLiteral("LOG.txt"))).size();
    log.clear();
    QCoreApplication::processEvents();
    const qint64 rssCleared = residentBytes();

    std::printf("records %lld (log %lld bytes UTF-8, store %lld bytes in memory, %.1f bytes a record)\n",
                (long long)feed.records, (long long)logBytes, (long long)storeBytes,
                double(storeBytes) / double(feed.records));
    std::printf("resident: start %.1f MB, at %lld records %.1f MB (+%.1f MB), after 清空 %.1f MB\n",
                rssStart / 1e6, (long long)target, rssFull / 1e6, (rssFull - rssStart) / 1e6,
                rssCleared / 1e6);
    std::printf("record appended and shown: %.2f us at 0, %.2f us at %lld (ratio %.3f)\n", costAtZero,
                costAtTarget, (long long)target, costAtTarget / costAtZero);
    std::printf("Ctrl+Home to the top: %.2f ms, longest event-loop gap %.2f ms, at top %s\n", scrollMs,
                scrollGap, atTop ? "yes" : "NO");
    std::printf("find through all of it: %.0f ms in slices, longest event-loop gap %.2f ms, found %s\n",
                findMs, findGap, foundLast ? "yes" : "NO");
    std::printf("Select All + Copy: %.0f ms, clipboard holds the whole log %s\n", copyMs,
                copiedWhole ? "yes" : "NO");
    std::printf("export at close: %.3f s, %s, LOG.txt %lld bytes\n", exportS, exported.ok ? "ok" : "FAILED",
                (long long)logFileBytes);
    if (peakReset)
        std::printf("export at close: steady %.1f MB, peak %.1f MB (+%.1f MB)\n", rssSteady / 1e6,
                    rssPeak / 1e6, (rssPeak - rssSteady) / 1e6);
    else
        std::printf("export at close: the peak cannot be reset here (/proc/self/clear_refs)\n");
    return atTop && foundLast && copiedWhole && exported.ok ? 0 : 1;
}
