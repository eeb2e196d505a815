// Input reports from the USB bridge, of any length and content, read by the reader thread and
// interpreted by the link on the calling thread. One link and its reader serve every input, as
// in the console; a report that is a read error takes the device away and the next input finds
// it again.

#include "bridge/bridge_link.h"
#include "bridge/bridge_test_support.h"

#include <QCoreApplication>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace {

class FuzzDevice : public bridge::HidDevice {
public:
    void push(QByteArray report)
    {
        std::lock_guard lock(m_mutex);
        m_script.push_back(std::move(report));
        ++pushed;
        m_changed.notify_all();
    }
    int write(QByteArrayView report) override { return int(report.size()); }
    int read(QByteArray& report, int timeoutMs) override
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [this] { return !m_script.empty(); }))
            return 0;
        report = std::move(m_script.front());
        m_script.pop_front();
        ++consumed;
        if (report.isEmpty())
            failed = true;
        return failed ? -1 : int(report.size());
    }
    QString lastError() const override { return QStringLiteral("fuzzed read error"); }
    std::atomic<int> pushed{0};
    std::atomic<int> consumed{0};
    std::atomic<bool> failed{false};

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_script;
};

struct Board : bridge::HidBackend {
    FuzzDevice* current = nullptr;
    QList<bridge::HidDeviceInfo> enumerate(quint16, quint16) override
    {
        return {{QStringLiteral("fuzz"), bridge::kBridgeVendorId, bridge::kBridgeProductId}};
    }
    std::unique_ptr<bridge::HidDevice> open(const QString&, QString*) override
    {
        auto device = std::make_unique<FuzzDevice>();
        current = device.get();
        return device;
    }
};

Board* g_board = nullptr;
bridge_test::RecordingHost* g_host = nullptr;
bridge::BridgeLink* g_link = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    g_board = new Board;
    g_link = new bridge::BridgeLink(*g_board);
    g_host = new bridge_test::RecordingHost(*g_link);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (!g_board->current || g_board->current->failed)
        g_link->discover();
    FuzzDevice* device = g_board->current;
    if (!device)
        return 0;
    // Each report: a length byte, then that many bytes (a length of 0 is a read error).
    for (size_t i = 0; i < size;) {
        const size_t declared = data[i++];
        const size_t length = std::min<size_t>(declared, size - i);
        device->push(QByteArray(reinterpret_cast<const char*>(data + i), qsizetype(length)));
        i += length;
        if (length == 0)
            break; // the device is gone after this one
    }
    // Let the reader take everything, then interpret what it queued.
    for (int spins = 0; spins < 100000 && device->consumed < device->pushed; ++spins)
        std::this_thread::yield();
    for (int i = 0; i < device->pushed + 1; ++i)
        g_link->readReport();
    for (const QString& line : g_host->lines)
        if (!line.startsWith(QStringLiteral("<-")))
            __builtin_trap(); // only the bridge's own reply lines
    g_host->lines.clear();
    g_host->messages.clear();
    // The reader's queued notifications, which the console's event loop would take.
    QCoreApplication::processEvents();
    return 0;
}
