// "合成" on a 4091-byte selection in GBK and in Big5, the table file read included: Big5 must
// stay within a small factor of GBK (one read of the table, not one seek per character).

#include "core/console_controller.h"
#include "support/fake_serial_link.h"
#include "support/memory_views.h"
#include "support/no_hid_backend.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void Command6ClickOn4091Bytes(benchmark::State& state)
{
    QTemporaryDir dir;
    view::MemoryWindow window;
    testing_support::FakeSerialLink link;
    testing_support::NoHidBackend hid;
    core::ConsolePaths paths{dir.path(), QCoreApplication::applicationDirPath(), dir.path(), false};
    core::ConsoleController controller(window.views(), link, hid, paths);
    controller.Form_Load();
    // 2045 Chinese characters and one ASCII letter: 4091 text bytes.
    window.Text3.setText(QString(2045, QChar(0x6587)) + QLatin1Char('A'));
    window.Combo5.setCurrentIndex(int(state.range(0)));
    controller.Combo5_Click();
    for (auto _ : state) {
        window.Text3.setSelection(0, 0);
        controller.Command6_Click();
        link.writes.clear();
        controller.Command2_Click();
    }
    if (controller.FrameByteCount < 4095) // 4096 in GBK and Big5; UTF-16 ends on a whole character at 4095
        state.SkipWithError("the frame is not 4096 bytes (is the conversion table beside the benchmark?)");
}
BENCHMARK(Command6ClickOn4091Bytes)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace
