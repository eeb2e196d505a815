#pragma once
// The internal test ("内部测试"): an endless cycle of fixed chip frames with fixed waits,
// exercising speech interrupted by speech, pause and resume, standby and wake-up, and long
// text synthesized again and again and then played out. It does not look at the chip's
// replies.
//
// The schedule is data (internalTestSchedule); InternalTestRunner walks it step by step on the
// window's thread. Each wait is a StepTimer: a single-shot QTimer in the console, a recording
// timer in tests, so a 670.9 s cycle is checked in milliseconds. Nothing sleeps; the window
// stays serviced through the whole cycle and can stop the test at any step.

#include "demo/step_timer.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace demo {

// The thirteen fixed frames. Each phase is announced by a marker that plays "sound101" and
// then speaks the phase number.
enum class TestFrame {
    Welcome,
    Polyphone,
    Mixed,
    Stop,
    Pause,
    Resume,
    Standby,
    Wake,
    Phase1,
    Phase2,
    Phase3,
    Phase4,
    Phase5,
};
constexpr int kTestFrameCount = 13;

// The frames as SendFrameData takes them (byte values 0..255), indexed by TestFrame. The
// synthesis frames always carry encoding byte 0x01 and GBK text, whatever encoding the window
// has chosen.
QList<QList<int>> internalTestFrames();

// How the work log names a frame when its step fails.
QString testFrameName(TestFrame frame);

struct Step {
    enum Kind {
        Send,         // hand `frame` to SendFrameData
        Wait,         // wait `ms`
        LoadDemoText, // Command31_Click
        Synthesize,   // Command6_Click
        FinalWait,    // the play-out wait, chosen by MaxTextBytes (finalWaitMs)
    };
    Kind kind = Wait;
    TestFrame frame = TestFrame::Welcome;
    int ms = 0;

    friend bool operator==(const Step&, const Step&) = default;
};

// One cycle; after its last step the cycle starts over with its first.
QList<Step> internalTestSchedule();

// The play-out wait: 70 s on the bridge (512 text bytes a frame), otherwise the serial port's
// 500 s (4091 text bytes a frame).
int finalWaitMs(int maxTextBytes);

// All waits of one cycle in milliseconds (670 900 on the serial port, 240 900 on the bridge).
qint64 cycleWaitMs(const QList<Step>& schedule, int maxTextBytes);

// Where a cycle stands while one of its waits runs.
struct CycleProgress {
    int phase = 1;           // 1 to 5
    int step = 1;            // the wait's number in the cycle, from 1
    int steps = 0;           // steps in a cycle
    QString action;          // what went out before the wait, as actionName() puts it
    Step actionStep;         // that step, for the window's own words (when action is not empty)
    qint64 laterWaitsMs = 0; // the waits after this one up to the end of the cycle
};
// waitStep: the index of the wait in the schedule.
CycleProgress cycleProgress(const QList<Step>& schedule, int waitStep, int maxTextBytes);

// What a step does, in the words of the work log ("发送暂停命令", "合成", ...).
QString actionName(const Step& step);

// What the runner asks of the window. A false result means the step failed and ends the test.
class InternalTestActions {
public:
    virtual ~InternalTestActions() = default;
    virtual bool sendFrameData(const QList<int>& values) = 0; // SendFrameData
    virtual bool loadDemoText() = 0;                          // Command31_Click
    virtual bool synthesize() = 0;                            // Command6_Click
    virtual int maxTextBytes() const = 0;                     // MaxTextBytes
    virtual void logLine(const QString& line) = 0;            // one work-log line
};

// Walks the schedule endlessly from start() until stop(), the window's closing (which calls
// stop()), or a failed step. The actions and the timer must outlive the runner.
class InternalTestRunner : public QObject {
    Q_OBJECT
public:
    InternalTestRunner(InternalTestActions& actions, StepTimer& timer, QObject* parent = nullptr);
    ~InternalTestRunner() override;

    // Builds the frames afresh and runs from phase marker 1 up to the first wait. Does nothing
    // while already running.
    void start();
    // Drops the pending wait and writes a work-log line; does nothing when not running.
    void stop();
    bool isRunning() const { return m_running; }

    int nextStep() const { return m_next; }          // index into schedule()
    int cyclesCompleted() const { return m_cycles; } // final waits that have ended
    const QList<Step>& schedule() const { return m_schedule; }
    // While running: where the cycle stands, and how long it still takes (the pending wait's
    // rest and all waits after it up to the end of the cycle).
    CycleProgress progress() const;
    qint64 cycleRemainingMs() const;

    static QString stoppedLine();                // the line stop() writes
    static QString failedLine(const Step& step); // the line a failed step writes

Q_SIGNALS:
    // The test has ended: failed is true when a step failed, false when stop() ended it.
    void stopped(bool failed);
    // A wait of the schedule has begun: progress() has moved on.
    void waitStarted();

private:
    void run();
    void waitEnded(quint64 generation);
    void fail(const Step& step);

    InternalTestActions& m_actions;
    StepTimer& m_timer;
    const QList<Step> m_schedule;
    QList<QList<int>> m_frames;
    int m_next = 0;
    int m_cycles = 0;
    int m_waitStep = 0;       // index of the pending wait
    int m_waitMs = 0;         // its length
    int m_maxTextBytes = 0;   // as the last wait read it
    quint64 m_generation = 0; // a stale wait's callback, or a step of an earlier run, is ignored
    bool m_running = false;
    bool m_waiting = false;
    bool m_inRun = false;
};

} // namespace demo
