// Demonstration material and the internal test.

#include "core/console_controller.h"

#include "demo/demo_text.h"
#include "demo/prompt_tones.h"

namespace core {

void ConsoleController::Command31_Click()
{
    m_v.sendText->setText(QString());
    m_v.sendText->setText(demo::demoText());
    sendTextChanged();
}

void ConsoleController::Command32_Click()
{
    m_v.sendText->setText(QString());
    m_v.sendText->setText(demo::promptToneCatalogue());
    sendTextChanged();
}

void ConsoleController::Command14_Click()
{
    // The test has no end of its own: a second press is the operator's way to stop it.
    if (internalTestRunning()) {
        stopInternalTest();
        return;
    }
    // InternalTestActions is a private base, so the conversion has to be made here; inside
    // make_unique it would not be accessible.
    demo::InternalTestActions& actions = *this;
    // Each start makes a new runner; the assignment destroys the previous one, and its signal
    // connections go with it.
    m_internalTest = std::make_unique<demo::InternalTestRunner>(actions, *m_testTimer);
    connect(m_internalTest.get(), &demo::InternalTestRunner::waitStarted, this,
            &ConsoleController::updateRunStatus);
    connect(m_internalTest.get(), &demo::InternalTestRunner::stopped, this, [this] {
        m_testStatusTick.stop();
        updateRunStatus();
        Q_EMIT internalTestRunningChanged(false);
    });
    // Connected, ticking and announced before start(), so a stop raised during start() still
    // reports false after true.
    m_testStatusTick.start();
    Q_EMIT internalTestRunningChanged(true);
    m_internalTest->start();
}

void ConsoleController::stopInternalTest()
{
    // The runner is kept after stopping, which is why internalTestRunning() asks it as well as
    // checking the pointer.
    if (m_internalTest)
        m_internalTest->stop();
}

bool ConsoleController::internalTestRunning() const
{
    return m_internalTest && m_internalTest->isRunning();
}

bool ConsoleController::sendFrameData(const QList<int>& values)
{
    SendFrameData(values);
    // Read after the send, so a Form_Unload() that ran meanwhile yields false.
    return !m_unloaded;
}

bool ConsoleController::loadDemoText()
{
    Command31_Click();
    return !m_unloaded;
}

bool ConsoleController::synthesize()
{
    Command6_Click();
    return !m_unloaded;
}

} // namespace core
