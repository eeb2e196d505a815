#pragma once
// The console's controller on a memory window, its line on `port` at line speed `speedIndex`,
// with a work log that stamps each reply line ("<----…") on a clock the probe keeps.

#include "core/console_controller.h"
#include "log/log_store.h"
#include "serial/line_settings.h"
#include "serial/qt_serial_link.h"
#include "support/memory_views.h"
#include "support/no_hid_backend.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace bench_support {

// The work log, with the time each reply line arrived.
class TimedLog : public view::MemoryLogBox {
public:
    explicit TimedLog(const QElapsedTimer& clock) : m_clock(clock) {}
    // A reply is appended as one line of its own: the last whole line of the store.
    void grew() override
    {
        if (!store() || store()->lineCount() < 2 ||
            !store()->line(store()->lineCount() - 2).startsWith(QStringLiteral("<----")))
            return;
        replyTimes.push_back(m_clock.nsecsElapsed());
        if (onReply)
            onReply();
    }
    std::vector<qint64> replyTimes;
    std::function<void()> onReply;

private:
    const QElapsedTimer& m_clock;
};

struct TimedConsole {
    TimedConsole(const QString& port, int speedIndex, const QElapsedTimer& clock)
        : log(clock),
          controller(timedViews(), link, hid, core::ConsolePaths{dir.path(), dir.path(), dir.path(), false}),
          baud(serial::kLineSpeeds[speedIndex].baudRate)
    {
        serial::PortMap map;
        map.set(1, port);
        controller.setPortMap(map);
        controller.Form_Load();
        window.Combo2.setCurrentIndex(speedIndex);
        controller.Combo2_Click();
    }

    QTemporaryDir dir;
    view::MemoryWindow window;
    TimedLog log;
    serial::QtSerialLink link;
    testing_support::NoHidBackend hid;
    core::ConsoleController controller;
    const int baud;

private:
    view::Views timedViews()
    {
        view::Views views = window.views();
        views.workLog = &log;
        return views;
    }
};

} // namespace bench_support
