// A probe of the window loading an initial text: for each kind of text, the time until the
// window is up, the time until the send-text box holds all it takes, and the longest gap of
// the event loop from the window's showing until a moment after the load (a 1 ms timer;
// anything the window does between events shows as a gap). Prints one line a kind.

#include "core/console_controller.h"
#include "support/fake_serial_link.h"
#include "support/no_hid_backend.h"
#include "ui/form1.h"
#include "ui/widget_views.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

struct Kind {
    const char* name;
    std::function<QByteArray()> make;
};

QByteArray repeatedLines(const QByteArray& line, qint64 total)
{
    QByteArray out;
    out.reserve(total + line.size());
    while (out.size() < total)
        out += line;
    return out;
}

void probe(const Kind& kind)
{
    QTemporaryDir dir;
    {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("初始默认文本.txt")));
        if (!file.open(QIODevice::WriteOnly) || file.write(kind.make()) < 0)
            return;
    }
    testing_support::FakeSerialLink link;
    link.devices.insert(QStringLiteral("/dev/tqx-probe-com1"));
    testing_support::NoHidBackend hid;
    ui::Form1 form;
    core::ConsoleController controller(form.views(), link, hid,
                                       core::ConsolePaths{dir.path(), dir.path(), dir.path(), false});
    serial::PortMap map;
    map.set(1, QStringLiteral("/dev/tqx-probe-com1"));
    controller.setPortMap(map);
    form.attach(&controller);

    QElapsedTimer clock;
    clock.start();
    controller.Form_Load();
    form.show();
    const qint64 upMs = clock.elapsed();

    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(1);
    QObject::connect(&meter, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    meter.start();
    QEventLoop loop;
    qint64 loadedMs = -1;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (loadedMs < 0 && !form.sendTextBox().isLoading())
            loadedMs = clock.elapsed();
        // A moment after the load, for the layout and painting it leaves behind.
        if ((loadedMs >= 0 && clock.elapsed() > loadedMs + 500) || clock.elapsed() > 300'000)
            loop.quit();
    });
    check.start(5);
    loop.exec();
    std::printf(
        "%-40s window up %6lld ms, loaded after %6lld ms, %9d characters; longest event-loop gap %7.1f ms\n",
        kind.name, (long long)upMs, (long long)loadedMs, form.sendTextBox().length(),
        double(worst) / 1e6 - 1.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const Kind kinds[] = {
        {"8 MB on one line", [] { return QByteArray(8'000'000, 'a'); }},
        {"100 KB of NUL bytes", [] { return QByteArray(100'000, '\0'); }},
        {"lines of 10000 NUL bytes, 8 MB",
         [] { return repeatedLines(QByteArray(10'000, '\0') + '\n', 8'000'000); }},
        {"lines of 10000 letters, 8 MB",
         [] { return repeatedLines(QByteArray(10'000, 'a') + '\n', 8'000'000); }},
        {"lines of 5000 Chinese characters, 8 MB",
         [] {
             QByteArray line;
             for (int i = 0; i < 5000; ++i)
                 line += QByteArray::fromHex("C4E3BAC3").mid((i % 2) * 2, 2);
             return repeatedLines(line + '\n', 8'000'000);
         }},
        {"2 million empty lines", [] { return QByteArray(2'000'000, '\n'); }},
        {"64 MiB of line breaks", [] { return QByteArray(64 * 1024 * 1024, '\n'); }},
        {"50 MB of ordinary lines",
         [] {
             return repeatedLines(QByteArray::fromHex("C4E3BAC3") +
                                      " ABC 0123456789 abcdefghijklmnopqrstuvwxyz\r\n",
                                  50'000'000);
         }},
    };
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const Kind& kind : kinds) {
        if (only.isEmpty() || QString::fromLatin1(kind.name).contains(only))
            probe(kind);
    }
    return 0;
}
