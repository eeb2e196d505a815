#pragma once
// With TQX_TRACE_STARTUP=1 in the environment, each step of the start-up writes one line to
// standard error: the milliseconds since the program was loaded, the time the step took, and
// its name. Without it a step costs one test of a flag.

namespace core {

bool startupTraceOn();
// Marks the end of a step that began where the previous one ended.
void traceStartup(const char* step);

} // namespace core
