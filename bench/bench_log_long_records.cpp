// The work log's box fed long records: 10^4 frames of 4000 bytes (offscreen platform, the
// journal open as the console keeps it), each
// record's two lines followed by its 41, the box brought up to date and painted as the event
// loop would between frames. Prints the resident memory over the empty box against the log's
// text (its UTF-8 bytes), and the store's own share, as the median of three runs in one
// process (the log cleared between them).
// Usage: bench_log_long_records [records] [frame bytes]

#include "core/work_log.h"
#include "support/resident_memory.h"
#include "ui/log_view.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using testing_support::residentBytes;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int records = argc > 1 ? QByteArray(argv[1]).toInt() : 10'000;
    const int frameBytes = argc > 2 ? QByteArray(argv[2]).toInt() : 4000;

    QTemporaryDir dir;
    ui::LogView view;
    view.resize(560, 170);
    view.show();
    ui::ViewLogBox box(&view);
    core::WorkLog log(box, dir.path(), dir.path());
    log.openJournal(); // as the console runs
    QByteArray frame(frameBytes, 'A');
    frame[0] = char(0xFD);
    frame[1] = char((frameBytes - 3) >> 8);
    frame[2] = char((frameBytes - 3) & 0xFF);
    QCoreApplication::processEvents();

    std::vector<double> ratios;
    std::vector<double> storeRatios;
    qint64 textBytes = 0;
    for (int run = 0; run < 3; ++run) {
        log.clear();
        view.settle();
        QCoreApplication::processEvents();
        const qint64 empty = residentBytes();
        for (int i = 0; i < records; ++i) {
            log.recordFrame(frame, frameBytes);
            log.appendLine(QStringLiteral("<---- 返回：41  接收成功"));
            view.settle();
            view.viewport()->repaint();
            if (i % 100 == 0)
                QCoreApplication::processEvents();
        }
        view.settle();
        QCoreApplication::processEvents();
        const qint64 full = residentBytes();
        textBytes = log.store().byteCount();
        ratios.push_back(double(full - empty) / double(textBytes));
        storeRatios.push_back(double(log.store().memoryBytes()) / double(textBytes));
        std::printf("run %d: resident +%.1f MB over the empty box for %.1f MB of text (%.2fx), store %.2fx\n",
                    run + 1, (full - empty) / 1e6, textBytes / 1e6, ratios.back(), storeRatios.back());
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(storeRatios.begin(), storeRatios.end());
    std::printf("%d records of %d bytes: log %.1f MB of text; resident over the empty box %.2fx the text "
                "(median of 3), the store %.2fx\n",
                records, frameBytes, textBytes / 1e6, ratios[1], storeRatios[1]);
    return 0;
}
