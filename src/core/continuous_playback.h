#pragma once
// Continuous playback ("内部连续播放"): for a number of seconds the console keeps the chip
// speaking. While it is pending, the serial link's idle reply (0x4F) sends the next synthesis
// and the bridge's acknowledgement sends the rest of the text. Timer1 counts the seconds down,
// one tick a second; when they run out the playback is no longer pending. Every other sending
// action ends it (cancel()); the countdown goes on, and pressing the button again within it
// takes the run up again.

#include <QObject>
#include <QTimer>

namespace core {

class ContinuousPlayback : public QObject {
    Q_OBJECT
public:
    explicit ContinuousPlayback(QObject* parent = nullptr);

    // ContinuePending: a reply may send the next piece.
    bool pending() const { return m_pending; }
    void setPending(bool pending) { m_pending = pending; }
    void cancel() { m_pending = false; }

    // ContinueSeconds: what is left of the countdown.
    double secondsLeft() const { return m_seconds; }
    // Starts the countdown anew (Timer1).
    void startCountdown(double seconds);
    bool counting() const { return m_timer1.isActive(); }
    // One second has passed: counts down, and ends the playback when nothing is left.
    void countDown();
    // The window closes.
    void stop();

Q_SIGNALS:
    // Timer1 has ticked; the front door's Timer1_Timer handles it.
    void timer1Timeout();

private:
    QTimer m_timer1;
    double m_seconds = 0;
    bool m_pending = false;
};

} // namespace core
