#pragma once
// Which device a serial port is, told well enough to know it again after it went away: a USB
// adapter by its vendor and product ids and its serial number or, for an adapter without one,
// the USB port it is plugged into. Built-in ports, pseudo terminals and anything else carry no
// such identity: whatever takes their name later may be another device, or another program's
// terminal, and is never opened by itself.

#include <QString>
#include <QtGlobal>
#include <functional>

namespace serial {

struct DeviceIdentity {
    bool usb = false;
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString serialNumber;
    QString usbPort; // where it is plugged in, "1-1.2"; empty when unknown

    // True when a device that appears under the name later can be told to be this one.
    bool checkable() const { return usb && (!serialNumber.isEmpty() || !usbPort.isEmpty()); }
};

// `now` is the device `was` when both are checkable, with the same ids and the same serial
// number (or, for adapters without one, the same USB port).
bool sameDevice(const DeviceIdentity& was, const DeviceIdentity& now);

// A device of that name is there now (a file on Debian, a port of the system's list on Windows).
bool portPresent(const QString& path);

// The identity of the device at `path` (followed through symbolic links), as the system
// reports it now; not checkable when it is no USB adapter or is not there.
DeviceIdentity identifyDevice(const QString& path);

using DeviceIdentifier = std::function<DeviceIdentity(const QString& path)>;

} // namespace serial
