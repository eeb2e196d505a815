// A console that records three frames and then runs until it is killed: the parent test kills
// it with SIGKILL and checks that the next start recovers its log.

#include "core/console_controller.h"
#include "core/memory_views.h"
#include "support/fake_serial_link.h"
#include "support/no_hid_backend.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    view::MemoryWindow window;
    testing_support::FakeSerialLink link;
    testing_support::NoHidBackend hid;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    core::ConsoleController controller(window.views(), link, hid, core::ConsolePaths{dir, dir, dir});
    controller.Form_Load();
    controller.Command7_Click();
    controller.Command8_Click();
    controller.appendLogLine(QStringLiteral("<---- 返回：41  接收成功"));
    // The journal promises the disk within a second.
    QTimer::singleShot(1000, &app, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
