// The status bar's line about what runs on its own: continuous playback and the internal test.

#include "core/console_controller.h"

#include "demo/internal_test_cycle.h"

#include <array>
#include <cmath>

namespace core {

namespace {

qint64 wholeSeconds(double seconds)
{
    return seconds > 0 ? qint64(std::ceil(seconds)) : 0;
}

// What the internal test did before its wait, in the window's language: the work log's words
// (demo::actionName) as whole labels, one a step.
constexpr std::array<const char*, demo::kTestFrameCount> kSentLabels{
    QT_TRANSLATE_NOOP("core::ConsoleController", "发送欢迎语句"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "发送多音字语句"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "发送混合语句"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "发送停止命令"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "发送暂停命令"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "发送恢复命令"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "发送待机命令"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "发送唤醒命令"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "发送阶段标记1"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "发送阶段标记2"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "发送阶段标记3"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "发送阶段标记4"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "发送阶段标记5"),
};

QString actionLabel(const demo::CycleProgress& p)
{
    if (p.action.isEmpty())
        return QString();
    switch (p.actionStep.kind) {
    case demo::Step::Send:
        return ConsoleController::tr(kSentLabels[size_t(p.actionStep.frame)]);
    case demo::Step::LoadDemoText:
        return ConsoleController::tr("载入演示文本");
    case demo::Step::Synthesize:
        return ConsoleController::tr("合成");
    case demo::Step::Wait:
    case demo::Step::FinalWait:
        break;
    }
    return p.action;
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
        //: %2 is what the test did last, as in "发送暂停命令"
        parts << tr("内部测试第%1阶段：%2（第 %3/%4 步），本轮还需 %5 秒")
                     .arg(p.phase)
                     .arg(actionLabel(p))
                     .arg(p.step)
                     .arg(p.steps)
                     .arg(wholeSeconds(double(m_internalTest->cycleRemainingMs()) / 1000.0));
    }
    m_v.status->setRunStatus(parts.join(tr("；")));
}

} // namespace core
