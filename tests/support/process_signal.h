#pragma once
// A signal to a program a test started, and only to it. QProcess gives 0 as the id of a program
// that does not run (it has ended, or never started), and kill(0, …) signals every process of the
// caller's group: the test runner, and the other tests of a parallel run, with the test itself.

#include <QProcess>

#include <signal.h>

namespace testing_support {

// False, and nothing signalled, when the program does not run.
inline bool signalProcess(const QProcess& process, int signal)
{
    const qint64 pid = process.processId();
    if (process.state() == QProcess::NotRunning || pid <= 0)
        return false;
    return ::kill(pid_t(pid), signal) == 0;
}

} // namespace testing_support
