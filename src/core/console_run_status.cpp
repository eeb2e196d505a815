// The status bar's line about what runs on its own: continuous playback and the internal test.

#include "core/console_controller.h"

#include "demo/internal_test.h"

#include <cmath>

namespace core {

namespace {

qint64 wholeSeconds(double seconds)
{
    return seconds > 0 ? qint64(std::ceil(seconds)) : 0;
}

} // namespace

void ConsoleController::runStateChanged()
{
    m_runStatusRefresh.start();
}

void ConsoleController::updateRunStatus()
{
    if (!m_v.status)
        return;
    QStringList parts;
    if (const QString run = m_playback.statusText(); !run.isEmpty())
        parts << run;
    if (internalTestRunning()) {
        const demo::CycleProgress p = m_internalTest->progress();
        parts << tr("内部测试第%1阶段：%2（第 %3/%4 步），本轮还需 %5 秒")
                     .arg(p.phase)
                     .arg(p.action)
                     .arg(p.step)
                     .arg(p.steps)
                     .arg(wholeSeconds(double(m_internalTest->cycleRemainingMs()) / 1000.0));
    }
    m_v.status->setRunStatus(parts.join(tr("；")));
}

} // namespace core
