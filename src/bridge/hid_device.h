#pragma once
// The HID device as the bridge link sees it. One real implementation on hidapi, one simulated
// bridge board in src/sim/. Reports always carry the report id at index 0, in both directions,
// so that "the byte at index 1" is the reply code whatever the backend does with report ids.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>

namespace bridge {

// The bridge board's USB identity; nothing else about the device is compared.
constexpr quint16 kBridgeVendorId = 0x0FFF;
constexpr quint16 kBridgeProductId = 0x0002;

struct HidDeviceInfo {
    QString path;
    quint16 vendorId = 0;
    quint16 productId = 0;
};

class HidDevice {
public:
    virtual ~HidDevice() = default;
    // One output report, report id at index 0. Returns the bytes written or -1. UI thread.
    virtual int write(QByteArrayView report) = 0;
    // One input report with the report id at index 0; 0 on time-out, -1 when the device failed
    // or went away. Called from the reader thread only, never at the same time as itself.
    virtual int read(QByteArray& report, int timeoutMs) = 0;
    // Safe to call from either thread.
    virtual QString lastError() const = 0;
    // A device that can end a waiting read() from another thread (it then returns 0 at once,
    // and so does the next read() if none was waiting) is read in long waits; one that cannot
    // (hidapi) is read in short bounds, so that the reader can stop soon.
    virtual bool canInterruptRead() const { return false; }
    virtual void interruptRead() {}
};

class HidBackend {
public:
    virtual ~HidBackend() = default;
    // Present devices with this identity, in the platform's enumeration order.
    virtual QList<HidDeviceInfo> enumerate(quint16 vendorId, quint16 productId) = 0;
    // nullptr on failure, with the reason in *error when error is given.
    virtual std::unique_ptr<HidDevice> open(const QString& path, QString* error) = 0;
};

} // namespace bridge
