#include "demo/internal_test_cycle.h"

#include "demo/demo_text.h"
#include "protocol/frame.h"
#include "text/gbk.h"

#include <algorithm>
#include <array>

namespace demo {

namespace {

constexpr int kPhaseMarkerWaitMs = 1000;
constexpr int kBridgeFinalWaitMs = 70000;
constexpr int kSerialFinalWaitMs = 500000;
constexpr int kBridgeMaxTextBytes = frame::kBridgeMaxTextBytes;

// Phase 1: welcome, polyphone and mixed frames, seven passes; the waits after each of them.
struct Pass {
    int afterWelcome, afterPolyphone, afterMixed;
};
constexpr std::array<Pass, 7> kInterruptPasses{{
    {200, 200, 200},
    {500, 500, 500},
    {1000, 1000, 1000},
    {1500, 1500, 1500},
    {2000, 2000, 2000},
    {3000, 3000, 3000},
    {4000, 8000, 24000},
}};

// Phase 2: each speech frame, then pause/resume pairs a second apart, then stop.
struct PauseRun {
    TestFrame speech;
    int pairs;
};
constexpr std::array<PauseRun, 3> kPauseRuns{{
    {TestFrame::Welcome, 3},
    {TestFrame::Polyphone, 4},
    {TestFrame::Mixed, 5},
}};
constexpr int kPauseStepMs = 1000;
constexpr int kAfterStopMs = 200;

// Phase 3: speech, wait a, standby, wait b, wake, wait c.
struct StandbyGroup {
    TestFrame speech;
    int a, b, c;
};
constexpr std::array<StandbyGroup, 9> kStandbyGroups{{
    {TestFrame::Welcome, 1000, 1000, 200},
    {TestFrame::Polyphone, 1000, 1000, 200},
    {TestFrame::Mixed, 1000, 1000, 1000},
    {TestFrame::Welcome, 2000, 2000, 200},
    {TestFrame::Polyphone, 2000, 2000, 200},
    {TestFrame::Mixed, 2000, 2000, 2000},
    {TestFrame::Welcome, 3000, 1000, 200},
    {TestFrame::Polyphone, 3000, 1000, 200},
    {TestFrame::Mixed, 3000, 1000, 1000},
}};

// Phase 4: the waits after each synthesis of the demonstration text.
constexpr std::array<int, 7> kRepeatWaits{1000, 1500, 2000, 3000, 5000, 10000, 20000};

QList<int> values(const QByteArray& bytes)
{
    QList<int> out;
    out.reserve(bytes.size());
    for (const char b : bytes)
        out << int(quint8(b));
    return out;
}

QByteArray gbkSynthesis(const QString& text)
{
    return frame::synthesis(std::uint8_t(frame::Encoding::Gbk), text::toGbk(text));
}

// The mixed frame's text: a web host, numbers with signs and units, a fax number, letters
// with digits, two prompt tones and a markup-tagged sentence, 120 bytes in GBK when the host
// has 14 characters.
QString mixedText()
{
    return demoWebHost() + QStringLiteral("。-0.17%。-12.6℃。") + QStringLiteral("传真是:010-87654321 。") +
           QStringLiteral("联通3G。") + QStringLiteral("sound101 sound102 。") +
           QStringLiteral("[f0]这是发音风格为一字一顿的效果；[d]");
}

Step send(TestFrame frame)
{
    return {Step::Send, frame, 0};
}

Step wait(int ms)
{
    return {Step::Wait, TestFrame::Welcome, ms};
}

Step act(Step::Kind kind)
{
    return {kind, TestFrame::Welcome, 0};
}

TestFrame phaseMarker(int phase)
{
    return TestFrame(int(TestFrame::Phase1) + phase - 1);
}

} // namespace

QList<QList<int>> internalTestFrames()
{
    QList<QList<int>> frames(kTestFrameCount);
    const auto put = [&frames](TestFrame f, const QByteArray& bytes) { frames[int(f)] = values(bytes); };
    put(TestFrame::Welcome, gbkSynthesis(QStringLiteral("欢迎观看语音合成系统的演示")));
    put(TestFrame::Polyphone,
        gbkSynthesis(QStringLiteral("银行行长穿过人行道向骑着自行车的银行职员行走过去")));
    put(TestFrame::Mixed, gbkSynthesis(mixedText()));
    put(TestFrame::Stop, frame::control(frame::Command::Stop));
    put(TestFrame::Pause, frame::control(frame::Command::Pause));
    put(TestFrame::Resume, frame::control(frame::Command::Resume));
    put(TestFrame::Standby, frame::control(frame::Command::Standby));
    put(TestFrame::Wake, frame::control(frame::Command::WakeUp));
    for (int phase = 1; phase <= 5; ++phase)
        put(phaseMarker(phase), gbkSynthesis(QStringLiteral("sound101 %1").arg(phase)));
    return frames;
}

QString testFrameName(TestFrame frame)
{
    static const std::array<QString, kTestFrameCount> kNames{
        QStringLiteral("欢迎语句"),  QStringLiteral("多音字语句"), QStringLiteral("混合语句"),
        QStringLiteral("停止命令"),  QStringLiteral("暂停命令"),   QStringLiteral("恢复命令"),
        QStringLiteral("待机命令"),  QStringLiteral("唤醒命令"),   QStringLiteral("阶段标记1"),
        QStringLiteral("阶段标记2"), QStringLiteral("阶段标记3"),  QStringLiteral("阶段标记4"),
        QStringLiteral("阶段标记5"),
    };
    return kNames[size_t(frame)];
}

QList<Step> internalTestSchedule()
{
    QList<Step> s;
    const auto announce = [&s](int phase) { s << send(phaseMarker(phase)) << wait(kPhaseMarkerWaitMs); };

    // Speech interrupted by new speech after ever longer times.
    announce(1);
    for (const Pass& p : kInterruptPasses) {
        s << send(TestFrame::Welcome) << wait(p.afterWelcome);
        s << send(TestFrame::Polyphone) << wait(p.afterPolyphone);
        s << send(TestFrame::Mixed) << wait(p.afterMixed);
    }

    // Pause and resume during speech.
    announce(2);
    for (const PauseRun& r : kPauseRuns) {
        s << send(r.speech) << wait(kPauseStepMs);
        for (int i = 0; i < r.pairs; ++i)
            s << send(TestFrame::Pause) << wait(kPauseStepMs) << send(TestFrame::Resume)
              << wait(kPauseStepMs);
        s << send(TestFrame::Stop) << wait(kAfterStopMs);
    }

    // Standby and wake-up during speech.
    announce(3);
    for (const StandbyGroup& g : kStandbyGroups) {
        s << send(g.speech) << wait(g.a);
        s << send(TestFrame::Standby) << wait(g.b);
        s << send(TestFrame::Wake) << wait(g.c);
    }

    // The leading part of the demonstration text, synthesized again and again.
    announce(4);
    s << act(Step::LoadDemoText);
    for (const int ms : kRepeatWaits)
        s << act(Step::Synthesize) << wait(ms);

    // The same text played out.
    announce(5);
    s << act(Step::LoadDemoText) << act(Step::Synthesize) << act(Step::FinalWait);
    return s;
}

int finalWaitMs(int maxTextBytes)
{
    return maxTextBytes == kBridgeMaxTextBytes ? kBridgeFinalWaitMs : kSerialFinalWaitMs;
}

qint64 cycleWaitMs(const QList<Step>& schedule, int maxTextBytes)
{
    qint64 total = 0;
    for (const Step& step : schedule) {
        if (step.kind == Step::Wait)
            total += step.ms;
        else if (step.kind == Step::FinalWait)
            total += finalWaitMs(maxTextBytes);
    }
    return total;
}

CycleProgress cycleProgress(const QList<Step>& schedule, int waitStep, int maxTextBytes)
{
    CycleProgress p;
    p.steps = int(schedule.size());
    if (schedule.isEmpty())
        return p;
    waitStep = std::clamp(waitStep, 0, p.steps - 1);
    p.step = waitStep + 1;
    for (int i = 0; i < waitStep; ++i) {
        const Step& step = schedule[i];
        if (step.kind == Step::Send && step.frame >= TestFrame::Phase1)
            p.phase = int(step.frame) - int(TestFrame::Phase1) + 1;
        if (step.kind != Step::Wait && step.kind != Step::FinalWait) {
            p.action = actionName(step);
            p.actionStep = step;
        }
    }
    p.laterWaitsMs = cycleWaitMs(schedule.mid(waitStep + 1), maxTextBytes);
    return p;
}

QString actionName(const Step& step)
{
    switch (step.kind) {
    case Step::Send:
        return QStringLiteral("发送") + testFrameName(step.frame);
    case Step::LoadDemoText:
        return QStringLiteral("载入演示文本");
    case Step::Synthesize:
        return QStringLiteral("合成");
    case Step::Wait:
    case Step::FinalWait:
        break;
    }
    return QStringLiteral("等待");
}

// ---------------------------------------------------------------- InternalTestRunner

InternalTestRunner::InternalTestRunner(InternalTestActions& actions, StepTimer& timer, QObject* parent)
    : QObject(parent), m_actions(actions), m_timer(timer), m_schedule(internalTestSchedule())
{
}

InternalTestRunner::~InternalTestRunner()
{
    if (m_running) {
        m_running = false;
        ++m_generation;
        m_timer.cancel();
    }
}

QString InternalTestRunner::stoppedLine()
{
    return QStringLiteral("内部测试已结束：测试被停止");
}

QString InternalTestRunner::failedLine(const Step& step)
{
    return QStringLiteral("内部测试已结束：%1未成功，其余步骤不再执行").arg(actionName(step));
}

CycleProgress InternalTestRunner::progress() const
{
    return cycleProgress(m_schedule, m_waitStep, m_maxTextBytes);
}

qint64 InternalTestRunner::cycleRemainingMs() const
{
    if (!m_running)
        return 0;
    qint64 current = m_waiting ? m_timer.remainingMs() : 0;
    if (current < 0 || current > m_waitMs)
        current = m_waitMs;
    return current + progress().laterWaitsMs;
}

void InternalTestRunner::start()
{
    if (m_running)
        return;
    m_frames = internalTestFrames();
    m_next = 0;
    m_cycles = 0;
    m_waiting = false;
    m_running = true;
    ++m_generation;
    run();
}

void InternalTestRunner::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_waiting = false;
    ++m_generation;
    m_timer.cancel();
    m_actions.logLine(stoppedLine());
    Q_EMIT stopped(false);
}

void InternalTestRunner::fail(const Step& step)
{
    m_running = false;
    m_waiting = false;
    ++m_generation;
    m_timer.cancel();
    m_actions.logLine(failedLine(step));
    Q_EMIT stopped(true);
}

// Runs steps until one starts a wait. A timer that calls back from inside start() only clears
// m_waiting (waitEnded sees m_inRun), and this loop carries on, so a whole cycle walked by such
// a timer never deepens the stack.
void InternalTestRunner::run()
{
    if (m_inRun)
        return;
    m_inRun = true;
    while (m_running && !m_waiting) {
        const quint64 generation = m_generation;
        const Step step = m_schedule[m_next];
        m_next = (m_next + 1) % int(m_schedule.size());
        bool ok = true;
        switch (step.kind) {
        case Step::Send:
            ok = m_actions.sendFrameData(m_frames[int(step.frame)]);
            break;
        case Step::LoadDemoText:
            ok = m_actions.loadDemoText();
            break;
        case Step::Synthesize:
            ok = m_actions.synthesize();
            break;
        case Step::Wait:
        case Step::FinalWait: {
            // The play-out wait takes MaxTextBytes as it is when that wait begins, so a change of
            // transport takes effect at the next one; the other waits read it for progress().
            m_maxTextBytes = m_actions.maxTextBytes();
            const int ms = step.kind == Step::Wait ? step.ms : finalWaitMs(m_maxTextBytes);
            m_waiting = true;
            m_waitStep = (m_next + int(m_schedule.size()) - 1) % int(m_schedule.size());
            m_waitMs = ms;
            m_timer.start(ms, [this, generation] { waitEnded(generation); });
            if (generation == m_generation && m_waiting)
                Q_EMIT waitStarted();
            break;
        }
        }
        // An action that runs a nested event loop (the bridge's acknowledgement wait) may have
        // stopped or restarted the test meanwhile; its result then belongs to no current run.
        if (generation != m_generation)
            continue;
        if (!ok)
            fail(step);
    }
    m_inRun = false;
}

void InternalTestRunner::waitEnded(quint64 generation)
{
    if (generation != m_generation || !m_running || !m_waiting)
        return;
    m_waiting = false;
    if (m_next == 0)
        ++m_cycles;
    run();
}

} // namespace demo
