// Windows: Ctrl+C, Ctrl+Break, the console window closing, a logoff and a shutdown reach the
// console handler, on a thread of the system's. It hands the ending to the UI thread and, for
// the events after which the system ends the process once the handler returns (close, logoff,
// shutdown), waits a bounded while for the ending to be done.

#include "app/end_on_signals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <mutex>

#include <windows.h>

namespace app {

namespace {

std::mutex g_mutex;              // the handler's thread against the UI thread's destructor
EndOnSignals* g_owner = nullptr; // guarded by g_mutex
std::function<void()> g_take;    // guarded by g_mutex: the owner's take()
HANDLE g_ended = nullptr;        // set once the ending has run

// What the system allows after a close before it ends the process itself (about 5 s).
constexpr DWORD kCloseWaitMs = 4000;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    {
        const std::lock_guard lock(g_mutex);
        if (!g_owner)
            return FALSE;
        QMetaObject::invokeMethod(g_owner, g_take, Qt::QueuedConnection);
    }
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(g_ended, kCloseWaitMs);
    return TRUE;
}

} // namespace

EndOnSignals::EndOnSignals(std::function<void()> ending, QObject* parent)
    : QObject(parent), m_ending(std::move(ending))
{
    g_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const std::lock_guard lock(g_mutex);
    g_owner = this;
    g_take = [this] { take(); };
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

EndOnSignals::~EndOnSignals()
{
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    {
        const std::lock_guard lock(g_mutex);
        g_owner = nullptr;
        g_take = nullptr;
    }
    if (g_ended) {
        SetEvent(g_ended);
        CloseHandle(g_ended);
        g_ended = nullptr;
    }
}

void EndOnSignals::take()
{
    if (m_requested)
        return;
    m_requested = true;
    if (m_ending)
        m_ending();
    if (g_ended)
        SetEvent(g_ended);
    QCoreApplication::exit(0);
}

} // namespace app
