#pragma once
// A one-shot timer to the microsecond, for the voice's clock at a time scale where a whole
// sound lasts less than a millisecond (a Qt timer rounds every wait up to a whole millisecond:
// ten seconds of chip time at ×10000). On Linux a timerfd watched by the event loop; elsewhere
// a Qt timer, to the millisecond.

#include <QObject>

namespace speech {

class PreciseTimer : public QObject {
    Q_OBJECT
public:
    explicit PreciseTimer(QObject* parent = nullptr);
    ~PreciseTimer() override;

    void start(qint64 ns); // from now; 0 or less: as soon as the event loop looks
    void stop();
    bool isActive() const;

Q_SIGNALS:
    void timeout();

private:
    struct Impl;
    Impl* m_impl;
};

} // namespace speech
