#pragma once
// A step timer for the internal test that records each wait and holds it until the test ends it.

#include "demo/step_timer.h"

#include <QList>
#include <functional>

namespace testing_support {

class HeldStepTimer : public demo::StepTimer {
public:
    void start(int ms, std::function<void()> done) override
    {
        waits << ms;
        m_pending = std::move(done);
    }
    void cancel() override { m_pending = nullptr; }
    // Ends the pending wait; false when none is pending.
    bool fire()
    {
        if (!m_pending)
            return false;
        std::function<void()> done = std::move(m_pending);
        m_pending = nullptr;
        done();
        return true;
    }
    bool pending() const { return bool(m_pending); }
    QList<int> waits;

private:
    std::function<void()> m_pending;
};

} // namespace testing_support
