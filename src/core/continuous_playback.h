#pragma once
// Continuous playback ("内部连续播放"): for a number of seconds the console keeps the chip
// speaking. This piece owns the run's rules; the window's handlers ask it and it drives the
// host (the controller) through two calls: synthesize the send-text box's selection, and tell
// how much of the text one bridge piece carries.
//
// - start(typed): the button, with the seconds box's text. A number starts the countdown afresh
//   from it (the box keeps what the user typed; the countdown shows in the status bar only); an
//   empty box leaves a running countdown as it is. With time left the selection is synthesized
//   and the run is on; without, nothing is sent and the caller tells the user.
// - onIdleReply(): the chip reports idle (0x4F on the serial port): while the run is on, the same
//   selection is synthesized again, so the text repeats.
// - onBridgeAcknowledged(): a 0x5E has been read after the last report of the piece in flight
//   was written (BridgeLink::idleAcknowledged; the 0x5E of the piece's own full reports end their
//   waits and never come here): while the run is on, the selection moves on to the next piece of
//   the text and that piece is synthesized; after the piece that reaches the end of the text the
//   run is over. So a run never has more than one piece on its way; on a board that does not
//   acknowledge last reports it sends its first piece and waits for the countdown.
// - end(): every action that ends a run calls it before it sends: 合成 pressed by the user, 停止,
//   缓存存储, 缓存播放, 直接播放, 添加命令头播放(自动), a slider, 控制标记恢复默认值[d] and the
//   port list. The countdown goes on, and pressing the button again within it takes the run up
//   again. Pause, resume, the queries, standby, wake-up, the voice list and the line speed leave
//   a run going.
// - The countdown: one tick a second from the step timer (injected by tests, as the internal
//   test's is); at the tick that leaves nothing the run ends and the countdown stops.
// - statusText(): the status bar's line about the run.

#include "demo/step_timer.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

namespace view {
class TextBox;
}

namespace core {

// How much of rest (the text after the piece sent last) the next piece over the bridge carries:
// as much as one frame of maxTextBytes holds in the encoding, cut before a tag or prompt-tone
// name that would not fit whole.
int bridgePieceLength(QStringView rest, int maxTextBytes, int encodingMode);

class ContinuousPlayback : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;

    // The seconds box's rules, written here only: the box takes digits alone (an empty box too,
    // which leaves a running countdown as it is); what was typed is remembered for the next run
    // from 1 second on, up to kMaxSecondsDigits digits.
    static constexpr int kMaxSecondsDigits = 6;
    static bool secondsAccepted(QStringView typed);
    static bool secondsWorthRemembering(QStringView typed);

    // What a run drives; the controller.
    class Host {
    public:
        virtual ~Host() = default;
        // The action of 合成 on the send-text box's selection, without the end of the run that the
        // user's 合成 brings (it selects the whole text when nothing is selected, trims the
        // selection to one frame and sends it).
        virtual void synthesizeSelection() = 0;
        virtual view::TextBox& sendText() = 0;
        // How much of rest one bridge piece carries (bridgePieceLength with the console's limits).
        virtual int pieceLength(QStringView rest) const = 0;
    };

    // The host is not owned and outlives the piece. Without a timer the countdown ticks on a
    // QtStepTimer.
    explicit ContinuousPlayback(Host& host, std::unique_ptr<demo::StepTimer> timer = nullptr,
                                QObject* parent = nullptr);
    ~ContinuousPlayback() override;
    // Replaces the countdown's timer (tests tick by hand); a countdown under way stops.
    void setTimer(std::unique_ptr<demo::StepTimer> timer);

    // True: the run is on (the selection has been synthesized). False: no time left, nothing sent.
    bool start(const QString& typed);
    void onIdleReply();
    // True when the run was on (the selection may have moved).
    bool onBridgeAcknowledged();
    void end() { m_pending = false; }
    // The window closes: the run and the countdown end.
    void stop();

    // ContinuePending: the next ready report sends.
    bool pending() const { return m_pending; }
    // Timer1 is running.
    bool counting() const { return m_counting; }
    // ContinueSeconds: what is left of the countdown.
    double secondsLeft() const { return m_seconds; }
    // "内部连续播放中，剩余 N 秒", "内部连续播放已结束，倒计时剩余 N 秒", or empty.
    QString statusText() const;

Q_SIGNALS:
    // A second has passed (Timer1's tick); the run may have ended with it.
    void ticked();

private:
    void startCountdown(double seconds);
    void tick();

    Host& m_host;
    std::unique_ptr<demo::StepTimer> m_timer;
    double m_seconds = 0;
    bool m_counting = false;
    bool m_pending = false;
};

} // namespace core
