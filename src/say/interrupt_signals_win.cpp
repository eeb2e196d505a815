// Windows: Ctrl+C, Ctrl+Break and the console window closing reach the console handler on a
// thread of the system's; it queues interrupted() on the event loop of the watcher and, for a
// close, gives the run a bounded while to send its stop frame before the system ends the process.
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
        Sleep(kCloseWaitMs); // the process ends when this returns
    return TRUE;
}

} // namespace

void InterruptSignals::block()
{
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
    if (g_watcher == this)
        g_watcher = nullptr;
}

} // namespace say
