#pragma once
// The timer behind every wait that a test must be able to step: the internal test's schedule,
// continuous playback's countdown, the serial port's watch for a lost device. The console uses
// a precise single-shot QTimer (QtStepTimer); tests use a recording timer, so a 670.9 s cycle is
// checked in milliseconds.

#include <QTimer>
#include <QtGlobal>
#include <functional>

namespace demo {

// One pending wait at a time. start() replaces a pending wait; cancel() drops it, and its
// callback is then never called. A timer may call back from inside start(); the runner copes.
class StepTimer {
public:
    virtual ~StepTimer() = default;
    virtual void start(int ms, std::function<void()> done) = 0;
    virtual void cancel() = 0;
    // What is left of the pending wait in the ms that start() was given, or -1 when the
    // timer cannot tell (the runner then counts the whole wait).
    virtual qint64 remainingMs() const { return -1; }
};

// The console's timer: a precise single-shot QTimer (a coarse one may end a 200 ms wait 10 ms
// early). timeScale shortens every wait by that factor, for runs against the virtual chip.
class QtStepTimer : public StepTimer {
public:
    explicit QtStepTimer(double timeScale = 1.0);
    ~QtStepTimer() override;
    void start(int ms, std::function<void()> done) override;
    void cancel() override;
    qint64 remainingMs() const override;

private:
    QTimer m_timer;
    std::function<void()> m_done;
    double m_timeScale;
};

} // namespace demo
