// What a screen reader costs on a long work log: the real log box (offscreen) fed 10^6 records
// (rounds of a frame's record, its 41 and its 4F, as bench_log_million feeds them), read through
// its accessible text interface as a screen reader reads it, a line at a time (textAtOffset with
// the line boundary). Prints medians of repetitions, in microseconds:
//   - the first record (the frame's two lines), from its offset;
//   - the last record, and the record at the middle of the text;
//   - 1000 records at random offsets (each read once): median, 99th percentile, slowest, in wall
//     time and in the thread's processor time;
//   - the character count, and the caret's offset after Ctrl+End.
// Usage: bench_log_accessible [records]

#include "core/work_log.h"
#include "support/hex_text.h"
#include "ui/log_view.h"
#include "ui/log_view_accessible.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

template <typename F> double microseconds(F f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e3;
}

// The thread's own processor time: on a loaded machine the wall clock also counts the time the
// thread waited for a processor.
double threadMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// A record as a screen reader reads it: the line at the offset, then the next `lines - 1`.
QString readRecord(QAccessibleTextInterface* text, int offset, int lines)
{
    QString out;
    for (int i = 0; i < lines; ++i) {
        int start = 0, end = 0;
        out += text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
        offset = end;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const qint64 target = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1'000'000;
    ui::installLogViewAccessibility();

    QTemporaryDir dir;
    ui::LogView view;
    view.resize(560, 170);
    view.show();
    ui::ViewLogBox box(&view);
    core::WorkLog log(box, dir.path(), dir.path());
    const QByteArray frame = support::fromHex("FD 00 07 01 01 C4 E3 BA C3"); // 你好 in GBK
    for (qint64 r = 0; r < target; ++r) {
        switch (r % 3) {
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
        if (r % 3000 == 0)
            QCoreApplication::processEvents();
    }
    view.settle();
    QCoreApplication::processEvents();

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&view);
    QAccessibleTextInterface* text = iface ? iface->textInterface() : nullptr;
    if (!text) {
        std::fprintf(stderr, "bench_log_accessible: the log box has no text interface\n");
        return 1;
    }
    const core::LogStore& store = log.store();
    const QString expectedFirst = store.line(0) + QLatin1Char('\n') + store.line(1) + QLatin1Char('\n');
    // The last frame's record.
    qint64 lastFrameLine = store.lineCount() - 1;
    while (lastFrameLine > 0 && !store.line(lastFrameLine).startsWith(QStringLiteral("发出一帧")))
        --lastFrameLine;
    const int lastOffset = int(store.characterOffset({lastFrameLine, 0}));
    const int middleOffset = text->characterCount() / 2;

    std::vector<double> first, last, middle, count;
    bool firstRight = true;
    for (int rep = 0; rep < 101; ++rep) {
        QString got;
        first.push_back(microseconds([&] { got = readRecord(text, 0, 2); }));
        firstRight = firstRight && got == expectedFirst;
        last.push_back(microseconds([&] { readRecord(text, lastOffset, 2); }));
        middle.push_back(microseconds([&] { readRecord(text, middleOffset, 2); }));
        count.push_back(microseconds([&] { (void)text->characterCount(); }));
    }
    std::mt19937 random(2740);
    std::uniform_int_distribution<int> anywhere(0, text->characterCount() - 1);
    std::vector<double> randomReads, randomCpu;
    for (int i = 0; i < 1000; ++i) {
        const int offset = anywhere(random);
        const double cpuBefore = threadMicroseconds();
        randomReads.push_back(microseconds([&] { readRecord(text, offset, 2); }));
        randomCpu.push_back(threadMicroseconds() - cpuBefore);
    }
    std::sort(randomReads.begin(), randomReads.end());
    std::sort(randomCpu.begin(), randomCpu.end());
    const double slowest = randomReads.back();
    view.setFocus();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&view, &end);
    int caret = 0;
    const double caretUs = microseconds([&] { caret = text->cursorPosition(); });

    std::printf("records %lld, lines %lld, characters %d\n", (long long)target, (long long)store.lineCount(),
                text->characterCount());
    std::printf("first record (2 lines by line boundary): %.1f us median, read right %s\n", median(first),
                firstRight ? "yes" : "NO");
    std::printf("last record: %.1f us, the record at the middle: %.1f us (medians of 101)\n", median(last),
                median(middle));
    std::printf("1000 records at random offsets: median %.1f us, 99th percentile %.1f us, slowest %.1f us\n",
                randomReads[randomReads.size() / 2], randomReads[randomReads.size() * 99 / 100], slowest);
    std::printf(
        "  the same in the thread's processor time: median %.1f us, 99th percentile %.1f us, most %.1f us\n",
        randomCpu[randomCpu.size() / 2], randomCpu[randomCpu.size() * 99 / 100], randomCpu.back());
    std::printf("character count %.2f us; caret after Ctrl+End at %d of %d, read in %.1f us\n", median(count),
                caret, text->characterCount(), caretUs);
    return firstRight && caret == text->characterCount() ? 0 : 1;
}
