#pragma once
// The HID device on hidapi's hidraw backend.
//
// hidapi 0.13 (Debian 12) cannot read a device's report descriptor, so the report lengths are
// not learnt from the device: output reports are the bridge's 33 bytes, and input reports are
// read into a buffer of 65 bytes (the largest full-speed report and its id) and handed on with
// the report id 0 put back in front, because hidapi leaves it out for unnumbered reports.

#include "bridge/hid_device.h"

namespace bridge {

class HidapiBackend : public HidBackend {
public:
    HidapiBackend();
    QList<HidDeviceInfo> enumerate(quint16 vendorId, quint16 productId) override;
    std::unique_ptr<HidDevice> open(const QString& path, QString* error) override;
};

} // namespace bridge
