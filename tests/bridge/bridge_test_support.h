#pragma once
// A console stand-in that records what the bridge link shows, and a HID device that plays a
// script of input reports.

#include "bridge/bridge_link.h"
#include "bridge/hid_device.h"

#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace bridge_test {

// Records what a bridge link says through its signals.
struct RecordingHost {
    RecordingHost() = default;
    explicit RecordingHost(bridge::BridgeLink& link) { listenTo(link); }
    void listenTo(bridge::BridgeLink& link)
    {
        QObject::connect(&link, &bridge::BridgeLink::message, &link, [this](const QString& text) {
            messages << text;
            if (onMessage)
                onMessage();
        });
        QObject::connect(&link, &bridge::BridgeLink::logLine, &link,
                         [this](const QString& line, bool moveCaret) {
                             lines << line;
                             carets << moveCaret;
                         });
        QObject::connect(&link, &bridge::BridgeLink::acknowledged, &link, [this] {
            ++acks;
            if (onAck)
                onAck(acks);
        });
        QObject::connect(&link, &bridge::BridgeLink::idleAcknowledged, &link, [this] { ++idleAcks; });
        QObject::connect(&link, &bridge::BridgeLink::notice, &link,
                         [this](const QString& text) { notices << text; });
    }

    // The lines that are not replies of the bridge ("<-...").
    QStringList ownLines() const
    {
        QStringList own;
        for (const QString& line : lines)
            if (!line.startsWith(QStringLiteral("<-")))
                own << line;
        return own;
    }

    QStringList messages;
    QStringList lines;
    QList<bool> carets;
    int acks = 0;
    int idleAcks = 0; // the 0x5E that came while no full report waited
    QStringList notices;
    std::function<void(int ack)> onAck;
    std::function<void()> onMessage;
};

// Input reports handed to read() in order; an empty entry is a read error.
class ScriptedDevice : public bridge::HidDevice {
public:
    void push(const QByteArray& report)
    {
        std::lock_guard lock(m_mutex);
        m_script.push_back(report);
        m_changed.notify_all();
    }
    void pushCode(quint8 code) { push(QByteArray(1, '\0') + char(code)); }
    void pushError() { push(QByteArray()); }

    int write(QByteArrayView report) override
    {
        std::lock_guard lock(m_mutex);
        if (failWrites)
            return -1;
        written.append(report.toByteArray());
        return int(report.size());
    }
    int read(QByteArray& report, int timeoutMs) override
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [this] { return !m_script.empty(); }))
            return 0;
        report = m_script.front();
        m_script.pop_front();
        if (report.isEmpty()) {
            m_script.push_front(report); // a device once failed keeps failing
            return -1;
        }
        return int(report.size());
    }
    QString lastError() const override { return QStringLiteral("scripted failure"); }

    QList<QByteArray> written;
    bool failWrites = false;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_script;
};

// Lends one scripted device (owned by the test) to whoever opens "scripted".
class ScriptedBackend : public bridge::HidBackend {
public:
    explicit ScriptedBackend(ScriptedDevice& device) : m_device(device) {}
    QList<bridge::HidDeviceInfo> enumerate(quint16, quint16) override
    {
        return {{QStringLiteral("scripted"), bridge::kBridgeVendorId, bridge::kBridgeProductId}};
    }
    std::unique_ptr<bridge::HidDevice> open(const QString&, QString*) override
    {
        return std::make_unique<Borrowed>(m_device);
    }

private:
    struct Borrowed : bridge::HidDevice {
        explicit Borrowed(ScriptedDevice& d) : device(d) {}
        int write(QByteArrayView report) override { return device.write(report); }
        int read(QByteArray& report, int timeoutMs) override { return device.read(report, timeoutMs); }
        QString lastError() const override { return device.lastError(); }
        ScriptedDevice& device;
    };
    ScriptedDevice& m_device;
};

} // namespace bridge_test
