// A console for the journal tests, in a process of its own.
//   core_journal_child DIR                   records three frames and then runs until it is
//                                            killed (the parent kills it with SIGKILL)
//   core_journal_child DIR recover MIB       starts with at most MIB mebibytes more address
//                                            space than it has at start-up, waits for the
//                                            recovery of the journal left in DIR and says
//                                            "recovered"
//   core_journal_child DIR close FRAMES      records FRAMES frames, waits for the journal to
//                                            hold them, closes, and says how long LOG.txt is
//                                            and what messages were shown
//   core_journal_child DIR close-within MIB  logs 64 MiB of lines, waits for the journal to hold
//                                            them, then closes with at most MIB mebibytes more
//                                            address space than it has then, and says
//                                            "closed" and what messages were shown

#include "core/console_controller.h"
#include "log/log_export.h"
#include "log/log_journal.h"
#include "support/fake_serial_link.h"
#include "support/memory_views.h"
#include "support/no_hid_backend.h"
#include "text/gbk.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define TQX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQX_SANITIZED 1
#endif
#endif

namespace {

void say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// The address space in use now, from /proc/self/status. (A sanitized build skips the limit.)
[[maybe_unused]] qint64 addressSpace()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const bool recover = argc >= 4 && std::strcmp(argv[2], "recover") == 0;
    view::MemoryWindow window;
    testing_support::FakeSerialLink link;
    testing_support::NoHidBackend hid;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    core::ConsoleController controller(window.views(), link, hid, core::ConsolePaths{dir, dir, dir});
    if (recover) {
#ifdef TQX_SANITIZED
        say("skip");
        return 0;
#else
        const qint64 limit = addressSpace() + (qint64(std::atoi(argv[3])) << 20);
        const rlimit space{rlim_t(limit), rlim_t(limit)};
        if (limit <= 0 || setrlimit(RLIMIT_AS, &space) != 0)
            return 3;
        controller.Form_Load();
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [&] {
            const QString notices = window.status.notices.join(QLatin1Char('\n'));
            if (notices.contains(QStringLiteral("已从日志备份补写到LOG.txt"))) {
                say("recovered");
                app.quit();
            } else if (notices.contains(QStringLiteral("无法使用")) ||
                       notices.contains(QStringLiteral("另一个控制台"))) {
                say("failed");
                app.quit();
            }
        });
        poll->start(10);
        return app.exec();
#endif
    }
    if (argc >= 4 && std::strcmp(argv[2], "close-within") == 0) {
#ifdef TQX_SANITIZED
        say("skip");
        return 0;
#else
        controller.Form_Load();
        const QString line(4000, QLatin1Char('A'));
        constexpr qint64 kLines = 16 * 1024;
        for (qint64 i = 0; i < kLines; ++i)
            controller.appendLogLine(line, false);
        const QString journal = core::LogJournal::journalPath(dir);
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [&] {
            if (QFileInfo(journal).size() < kLines * (line.size() + 2))
                return;
            poll->stop();
            const qint64 limit = addressSpace() + (qint64(std::atoi(argv[3])) << 20);
            const rlimit space{rlim_t(limit), rlim_t(limit)};
            if (limit <= 0 || setrlimit(RLIMIT_AS, &space) != 0)
                std::exit(3);
            controller.Form_Unload();
            say("closed");
            say(qPrintable(QStringLiteral("message ") + window.messages.shown.join(QStringLiteral(" | "))));
            app.quit();
        });
        poll->start(10);
        return app.exec();
#endif
    }
    if (argc >= 4 && std::strcmp(argv[2], "close") == 0) {
        controller.Form_Load();
        for (int i = std::atoi(argv[3]); i > 0; --i)
            controller.Command7_Click();
        const QString journal = core::LogJournal::journalPath(dir);
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [&] {
            if (core::LogJournal::logBytes(journal).size() < text::toGbk(controller.logText()).size())
                return;
            controller.Form_Unload();
            std::printf("size %lld\n", qint64(QFileInfo(core::logFilePath(dir)).size()));
            say(qPrintable(QStringLiteral("message ") + window.messages.shown.join(QStringLiteral(" | "))));
            app.quit();
        });
        poll->start(10);
        return app.exec();
    }
    controller.Form_Load();
    controller.Command7_Click();
    controller.Command8_Click();
    controller.appendLogLine(QStringLiteral("<---- 返回：41  接收成功"));
    // The journal promises the disk within a second.
    QTimer::singleShot(1000, &app, [] { say("ready"); });
    return app.exec();
}
