// Resident memory per round of continuous playback, through the real window (offscreen): the
// console's controller on Form1 with its log box, COM1 on the virtual chip behind a pseudo
// terminal at time scale 10000, continuous playback of 你好 (a round: the frame's record, 41,
// 4F). After a warm-up of 1000 rounds, resident memory is read at the start and at the end of
// the measured rounds; the window is painted as the event loop paints it. The time a round takes
// is given in wall time and in the process's processor time.
// With "timeline" the session timeline is open and following meanwhile.
// Usage: bench_log_rounds [rounds [timeline]]   (default 10000, no timeline)

#include "core/console_controller.h"
#include "serial/qt_serial_link.h"
#include "sim/pty_chip.h"
#include "support/no_hid_backend.h"
#include "support/resident_memory.h"
#include "text/gbk.h"
#include "ui/form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

#include <malloc.h>

using testing_support::residentBytes;

namespace {

// The processor time of the whole process (the window's thread, the journal's writer): on a
// loaded machine the rounds' wall time also counts the time spent waiting for a core.
double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const quint64 rounds = argc > 1 ? QByteArray(argv[1]).toULongLong() : 10'000;
    constexpr quint64 kWarmUp = 1000;

    QTemporaryDir dir;
    sim::PtyChip chip;
    chip.setTimeScale(10000.0);
    QString error;
    if (!chip.open(&error)) {
        std::fprintf(stderr, "bench_log_rounds: %s\n", qPrintable(error));
        return 1;
    }
    ui::Form1 form;
    form.showInternalControls(); // 内部连续播放 and its seconds
    serial::QtSerialLink link;
    testing_support::NoHidBackend hid;
    core::ConsoleController controller(form.views(), link, hid,
                                       core::ConsolePaths{dir.path(), dir.path(), dir.path()});
    serial::PortMap map;
    map.set(1, chip.slavePath());
    controller.setPortMap(map);
    form.attach(&controller);
    controller.Form_Load();
    form.show();
    if (argc > 2 && QByteArray(argv[2]) == "timeline")
        form.showTimeline();
    form.findChild<QPlainTextEdit*>(QStringLiteral("Text3"))->setPlainText(QStringLiteral("你好"));
    form.findChild<QPlainTextEdit*>(QStringLiteral("Text2"))->setPlainText(QStringLiteral("1000000"));
    QCoreApplication::processEvents();

    // Waits on the chip's frames, not in a loop of its own: processEvents with a time limit does
    // not wait for events, so it would spin beside the rounds it measures.
    auto runUntil = [&](quint64 frames) {
        QEventLoop loop;
        const QMetaObject::Connection done =
            QObject::connect(&chip, &sim::PtyChip::frameReceived, &loop, [&] {
                if (chip.chip().framesAccepted() >= frames)
                    loop.quit();
            });
        if (chip.chip().framesAccepted() < frames)
            loop.exec();
        QObject::disconnect(done);
    };
    controller.Command3_Click();
    runUntil(kWarmUp);
    const qint64 logBefore = controller.logText().size(); // before: the text made here is counted in both
    malloc_trim(0);                                       // what the allocator holds free is not the log's
    const qint64 rssBefore = residentBytes();
    QElapsedTimer time;
    time.start();
    const double cpuBefore = processCpuSeconds();
    runUntil(kWarmUp + rounds);
    const double seconds = time.elapsed() / 1000.0;
    const double cpuSeconds = processCpuSeconds() - cpuBefore;
    malloc_trim(0);
    const qint64 rssAfter = residentBytes();
    const quint64 measured = chip.chip().framesAccepted() - kWarmUp;
    const QString log = controller.logText();
    const qint64 logChars = log.size() - logBefore;
    const qint64 gbkBytes = qint64(text::toGbk(QStringView(log).mid(logBefore)).size());
    controller.Command7_Click();
    std::printf(
        "%llu rounds in %.1f s (%.3f ms a round; processor time %.1f s, %.3f ms a round); log grew %lld "
        "characters, %.1f bytes a round in code page 936; resident %.1f MB -> %.1f MB: %+.1f bytes a round\n",
        (unsigned long long)measured, seconds, seconds * 1e3 / double(measured), cpuSeconds,
        cpuSeconds * 1e3 / double(measured), (long long)logChars, double(gbkBytes) / double(measured),
        rssBefore / 1e6, rssAfter / 1e6, double(rssAfter - rssBefore) / double(measured));
    form.close();
    return 0;
}
