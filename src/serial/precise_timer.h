#pragma once
// A single-shot timer with microsecond resolution. A reply burst at 115200 baud is complete a
// quarter of a millisecond after its first byte, below what QTimer can express; on Linux a
// timerfd watched by the event loop does it without blocking (precise_timer_linux.cpp),
// elsewhere, or when the system has none to give, QTimer rounds up to the millisecond.

#include <QObject>
#include <QTimer>
#include <memory>

class QSocketNotifier;

namespace serial {

class PreciseTimer : public QObject {
    Q_OBJECT
public:
    explicit PreciseTimer(QObject* parent = nullptr);
    ~PreciseTimer() override;

    void start(int micros);
    void stop();
    bool isActive() const { return m_active; }

Q_SIGNALS:
    void timeout();

private:
    void fire();
    // The platform's own timer (precise_timer_<platform>.cpp): opened once, armed with a
    // delay, disarmed; false where there is none and QTimer stands in.
    bool openNative();
    bool armNative(int micros);
    bool disarmNative();
    void closeNative();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_fallback;
    bool m_active = false;
};

} // namespace serial
