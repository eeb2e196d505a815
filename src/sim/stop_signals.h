#pragma once
// What ends tqx-chip-sim from outside: SIGINT and SIGTERM on Debian, Ctrl+C, Ctrl+Break and the
// console window closing on Windows. block() comes first in main(), before any thread starts;
// the stop then arrives on the event loop as a call of QCoreApplication::quit().

class QSocketNotifier;

namespace sim {

class StopSignals {
public:
    static void block();
    StopSignals(); // ok() false, with the reason on stderr, when the system refuses
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr; // Debian's
};

} // namespace sim
