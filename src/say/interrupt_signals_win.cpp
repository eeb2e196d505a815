// Windows: Ctrl+C, Ctrl+Break and the console window closing reach the console handler on a
// thread of the system's; it queues interrupted() on the event loop of the watcher and, for a
// close, waits (on that thread, never the event loop's) until the run is over or a bounded while
// has passed, so that the stop frame goes out before the system ends the process.
// No descriptor: fd() is -1.

#include "say/interrupt_signals.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <mutex>
#include <utility>

#include <windows.h>

namespace say {

namespace {

std::mutex g_mutex;
InterruptSignals* g_watcher = nullptr; // guarded by g_mutex; the latest one made
bool g_pending = false;                // guarded by g_mutex: taken while nobody watched
HANDLE g_runOver = nullptr;            // manual-reset event, set when the last watcher goes

constexpr DWORD kCloseWaitMs = 3000;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    {
        const std::lock_guard lock(g_mutex);
        if (!g_watcher) {
            g_pending = true; // held, as a blocked signal is on Debian
            return TRUE;
        }
        InterruptSignals* watcher = g_watcher;
        QMetaObject::invokeMethod(
            watcher, [watcher] { Q_EMIT watcher->interrupted(); }, Qt::QueuedConnection);
    }
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(g_runOver, kCloseWaitMs); // the process ends when this returns
    return TRUE;
}

} // namespace

void InterruptSignals::block()
{
    if (!g_runOver)
        g_runOver = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

InterruptSignals::InterruptSignals(QObject* parent) : QObject(parent)
{
    const std::lock_guard lock(g_mutex);
    g_watcher = this;
    if (std::exchange(g_pending, false))
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT interrupted(); }, Qt::QueuedConnection);
}

InterruptSignals::~InterruptSignals()
{
    const std::lock_guard lock(g_mutex);
    if (g_watcher == this) {
        g_watcher = nullptr;
        if (g_runOver)
            SetEvent(g_runOver); // a close waiting in the handler may let the process end now
    }
}

} // namespace say
