// The cost of recording one 4-byte frame in a work log that already holds 0, 10^4 or 10^5
// records, with the window's text widget attached as the user has it; and, for comparison,
// what reassigning the whole text would cost.

#include "core/work_log.h"
#include "support/hex_text.h"
#include "ui/widget_views.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct LoggedConsole {
    QTemporaryDir dir;
    QPlainTextEdit edit;
    ui::PlainLogBox box{&edit};
    core::WorkLog log{box, dir.path(), dir.path()};

    explicit LoggedConsole(int records)
    {
        edit.setReadOnly(true);
        edit.resize(560, 170);
        edit.show();
        const QByteArray stop = support::fromHex("FD 00 01 02");
        for (int i = 0; i < records; ++i)
            log.recordFrame(stop, 4);
        QCoreApplication::processEvents();
    }
};

// What LogSentFrame does for a stop frame: the record, through the work log, into the widget.
void LogSentFrameWithWidget(benchmark::State& state)
{
    LoggedConsole console(int(state.range(0)));
    const QByteArray stop = support::fromHex("FD 00 01 02");
    for (auto _ : state)
        console.log.recordFrame(stop, 4);
    state.counters["records_before"] = double(state.range(0));
}
BENCHMARK(LogSentFrameWithWidget)->Arg(0)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The way not taken: the whole text reassigned for every record.
void ReassignWholeText(benchmark::State& state)
{
    QPlainTextEdit edit;
    edit.show();
    QString text;
    const QString record = QStringLiteral("发出一帧，字节数 4\n----> FD 00 01 02 \n");
    for (int i = 0; i < state.range(0); ++i)
        text += record;
    for (auto _ : state) {
        text += record;
        edit.setPlainText(text);
    }
}
BENCHMARK(ReassignWholeText)->Arg(0)->Arg(10'000)->Iterations(20)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
