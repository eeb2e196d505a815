// The cost of recording one 4-byte frame in a work log that already holds 0 to 10^6 records,
// with the window's log box attached as the user has it (the view over the log's store), the
// box brought up to date as the event loop would; and, for comparison, the earlier box, a
// QPlainTextEdit holding a document of its own, and reassigning the whole text.

#include "core/work_log.h"
#include "log/log_store.h"
#include "support/hex_text.h"
#include "ui/log_view.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <benchmark/benchmark.h>

namespace {

const QByteArray kStop = support::fromHex("FD 00 01 02");

struct LoggedConsole {
    QTemporaryDir dir;
    ui::LogView view;
    ui::ViewLogBox box{&view};
    core::WorkLog log{box, dir.path(), dir.path()};

    explicit LoggedConsole(int records)
    {
        view.resize(560, 170);
        view.show();
        for (int i = 0; i < records; ++i)
            log.recordFrame(kStop, 4);
        view.settle();
        QCoreApplication::processEvents();
    }
};

// What LogSentFrame does for a stop frame: the record, through the work log, into the box, which
// scrolls to it.
void LogSentFrameWithView(benchmark::State& state)
{
    LoggedConsole console(int(state.range(0)));
    for (auto _ : state) {
        console.log.recordFrame(kStop, 4);
        console.view.settle();
    }
    state.counters["records_before"] = double(state.range(0));
}
BENCHMARK(LogSentFrameWithView)
    ->Arg(0)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond);

// The earlier box: a QPlainTextEdit appended through a cursor of its own, its document holding
// the log a second time.
void LogSentFrameWithTextEdit(benchmark::State& state)
{
    QTemporaryDir dir;
    QPlainTextEdit edit;
    edit.setReadOnly(true);
    edit.resize(560, 170);
    edit.show();
    struct EditBox : view::LogBox {
        QPlainTextEdit* edit;
        const core::LogStore* store = nullptr;
        core::LogStore::Position shown; // the end of what the document has
        void showStore(const core::LogStore* s) override { store = s; }
        void grew() override
        {
            const core::LogStore::Position end = store->end();
            QTextCursor cursor(edit->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(store->text(shown, end, u"\n"));
            shown = end;
        }
        void clear() override
        {
            edit->clear();
            shown = {};
        }
        void moveCaretToEnd() override
        {
            edit->moveCursor(QTextCursor::End);
            edit->ensureCursorVisible();
        }
    } box;
    box.edit = &edit;
    core::WorkLog log(box, dir.path(), dir.path());
    for (int i = 0; i < state.range(0); ++i)
        log.recordFrame(kStop, 4);
    QCoreApplication::processEvents();
    for (auto _ : state)
        log.recordFrame(kStop, 4);
}
BENCHMARK(LogSentFrameWithTextEdit)->Arg(0)->Arg(100'000)->Unit(benchmark::kMicrosecond);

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
