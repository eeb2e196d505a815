#pragma once
// Ctrl+C (SIGINT), SIGTERM, SIGHUP and a closed standard output (SIGPIPE) as a Qt signal on the event loop,
// so that the run can send the stop frame before it ends. The signals are blocked for the whole process and
// read from a descriptor the event loop watches; no handler runs inside the signal.

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace say {

class InterruptSignals : public QObject {
    Q_OBJECT
public:
    // Blocks the signals; call first in main(), before any thread starts, so that every thread
    // inherits the mask.
    static void block();

    explicit InterruptSignals(QObject* parent = nullptr);
    ~InterruptSignals() override;

    bool watching() const { return m_fd >= 0; }
    // Readable while an interrupt waits to be handled on the event loop.
    int fd() const { return m_fd; }

Q_SIGNALS:
    void interrupted();

private:
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace say
