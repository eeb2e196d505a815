/*
 * Prints start-up steps to stderr when TQX_TRACE_STARTUP is 1, with the time since the clock
 * started and since the step before.
 */
#include "core/startup_trace.h"

#include <QElapsedTimer>
#include <QtGlobal>
#include <cstdio>

namespace core {
namespace {

struct Trace {
    Trace() : on(qEnvironmentVariableIntValue("TQX_TRACE_STARTUP") == 1) { clock.start(); }
    bool on;
    QElapsedTimer clock;
    qint64 lastNs = 0;
};

// Constructed while the program is loaded, before main().
Trace g_trace;

} // namespace

bool startupTraceOn()
{
    return g_trace.on;
}

void traceStartup(const char* step)
{
    if (!g_trace.on)
        return;
    const qint64 now = g_trace.clock.nsecsElapsed();
    // Nanoseconds become milliseconds: steps at 2000000 and 5000000 show 2.00, then 5.00 with
    // +3.00.
    std::fprintf(stderr, "start-up %8.2f ms  %+8.2f ms  %s\n", double(now) / 1e6,
                 double(now - g_trace.lastNs) / 1e6, step);
    g_trace.lastNs = now;
}

} // namespace core
