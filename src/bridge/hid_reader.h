#pragma once
// The thread that waits on the HID device, so that the UI thread never does.
//
// It loops on read(…, 100 ms), or on a wait of a minute where the device can end a read when
// told to, and queues every whole input report; the UI thread takes them one at a time without
// waiting. A read error means the device is gone: the thread then ends on its
// own and says so. The device must outlive the reader; whoever owns both stops the reader first
// (stop() returns once the thread has ended, at most one read bound later) and then closes the
// device.

#include "bridge/hid_device.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace bridge {

class HidReader : public QObject {
    Q_OBJECT
public:
    static constexpr int kReadBoundMs = 100;
    // The wait of a device that can be interrupted: an idle bridge wakes nobody meanwhile.
    static constexpr int kInterruptibleReadBoundMs = 60'000;
    static constexpr int kDefaultCapacity = 4096;

    explicit HidReader(HidDevice& device, int capacity = kDefaultCapacity, QObject* parent = nullptr);
    ~HidReader() override; // stops the thread

    void start();
    void stop();
    bool running() const { return m_thread.joinable(); }

    // The oldest queued report, or nothing. Never waits.
    std::optional<QByteArray> take();
    bool hasReports() const;
    // The device failed a read; the thread has ended (or is ending). Queued reports stay takeable.
    bool lost() const { return m_lost.load(std::memory_order_acquire); }
    QString lostReason() const;
    // Reports thrown away because the queue was full (the oldest go first).
    quint64 dropped() const { return m_dropped.load(std::memory_order_relaxed); }

Q_SIGNALS:
    // Emitted from the reader thread when the queue turns from empty to not empty, and when the
    // device is lost; receivers in the UI thread get them queued.
    void reportsAvailable();
    void deviceLost();

private:
    void run();

    HidDevice& m_device;
    const int m_capacity;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_lost{false};
    std::atomic<quint64> m_dropped{0};
    mutable std::mutex m_mutex;
    std::deque<QByteArray> m_queue;
    QString m_lostReason;
};

} // namespace bridge
