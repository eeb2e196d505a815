#pragma once
// A saved frame sent again and again (常用帧 with a repeat): every N ms, N times or until
// stopped. A repeat never queues a frame behind one that was not answered: the next sending
// waits for its time and also for the previous frame's answer, which is its first reply byte
// (read or not: with 回传解释 cleared the bytes stay unread, yet they came) or, failing that,
// its 无应答 deadline, a second after the frame left the line (on the bridge: after its last
// report was written). So a chip that answers slowly sets the pace, and nothing piles up in a
// link's queue.

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>

namespace core {

class FrameRepeat : public QObject {
    Q_OBJECT
public:
    // send: puts one frame on its way, false when it could not go (the repeat ends).
    explicit FrameRepeat(std::function<bool(const QByteArray&)> send, QObject* parent = nullptr);

    // Sends the frame now and repeats it: `times` sendings in all (0: until stop()), each at
    // least everyMs after the one before.
    void start(const QByteArray& frame, int everyMs, int times);
    void stop();
    bool running() const { return m_running; }
    int sent() const { return m_sent; }
    int times() const { return m_times; } // 0: until stopped

    // The frame sent last is on the line: its answer is due within kAnswerBoundMs from now on.
    // wireMs: how long it still takes to leave (the line time of a serial frame; 0 on the
    // bridge, told when its last report is written).
    void onWire(int wireMs);
    // A reply byte arrived (serial) or an input report was read (bridge).
    void replyArrived();

    static constexpr int kAnswerBoundMs = 1000;

Q_SIGNALS:
    // Started or ended (the window shows it).
    void runningChanged(bool running);
    // Another frame went (sent() says how many so far).
    void sentChanged(int sent);

private:
    void answered();
    void sendNext();
    void maybeSend();

    std::function<bool(const QByteArray&)> m_send;
    QByteArray m_frame;
    int m_everyMs = 0;
    int m_times = 0;
    int m_sent = 0;
    bool m_running = false;
    bool m_awaiting = false; // the frame sent last has neither been answered nor run out of time
    bool m_onWire = false;   // its deadline runs
    QTimer m_period;         // single shot: the least time to the next sending
    QTimer m_bound;          // single shot: the answer's deadline
};

} // namespace core
