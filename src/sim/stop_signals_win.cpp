// Windows: the console handler runs on a thread of the system's and queues the quit on the
// event loop; for a closing console window it waits a bounded while, as the system ends the
// process once it returns.

#include "sim/stop_signals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

namespace sim {

namespace {

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(2000);
    return TRUE;
}

} // namespace

void StopSignals::block() {}

StopSignals::StopSignals()
{
    m_ok = SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

StopSignals::~StopSignals()
{
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

} // namespace sim
