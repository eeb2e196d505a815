#pragma once
// The internal test drives the window through the controller's own handlers.

#include "core/console_controller.h"
#include "demo/internal_test.h"

namespace core {

// The internal test drives the window through this.
class InternalTestAdapter : public demo::InternalTestActions {
public:
    explicit InternalTestAdapter(ConsoleController& c) : m_c(c) {}
    bool sendFrameData(const QList<int>& values) override
    {
        m_c.SendFrameData(values);
        return !m_c.m_unloaded;
    }
    bool loadDemoText() override
    {
        m_c.Command31_Click();
        return !m_c.m_unloaded;
    }
    bool synthesize() override
    {
        m_c.Command6_Click();
        return !m_c.m_unloaded;
    }
    int maxTextBytes() const override { return m_c.MaxTextBytes; }
    void logLine(const QString& line) override { m_c.appendLogLine(line); }

private:
    ConsoleController& m_c;
};

} // namespace core
