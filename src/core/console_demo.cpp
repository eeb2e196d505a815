// Demonstration material and the internal test.

#include "core/console_controller.h"

#include "demo/demo_text.h"
#include "demo/internal_test.h"
#include "demo/prompt_tones.h"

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

// Defined here, where the internal test's types are complete.
ConsoleController::~ConsoleController()
{
    stopInternalTest();
    // A controller destroyed without Form_Unload leaves its journal for the next start.
}

void ConsoleController::setInternalTestTimer(std::unique_ptr<demo::StepTimer> timer)
{
    stopInternalTest();
    m_internalTest.reset();
    m_testTimer = std::move(timer);
}

void ConsoleController::Command31_Click()
{
    m_v.Text3->setText(QString());
    m_v.Text3->setText(demo::demoText());
    sendTextChanged();
}

void ConsoleController::Command32_Click()
{
    m_v.Text3->setText(QString());
    m_v.Text3->setText(demo::promptToneCatalogue());
    sendTextChanged();
}

void ConsoleController::Command14_Click()
{
    if (m_internalTest && m_internalTest->isRunning())
        return;
    if (!m_testActions)
        m_testActions = std::make_unique<InternalTestAdapter>(*this);
    if (!m_testTimer)
        m_testTimer = std::make_unique<demo::QtStepTimer>();
    m_internalTest = std::make_unique<demo::InternalTestRunner>(*m_testActions, *m_testTimer);
    m_internalTest->start();
}

void ConsoleController::stopInternalTest()
{
    if (m_internalTest)
        m_internalTest->stop();
}

bool ConsoleController::internalTestRunning() const
{
    return m_internalTest && m_internalTest->isRunning();
}

} // namespace core
