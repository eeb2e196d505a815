/*
 * Finds no devices whatever ids are asked for, and refuses every open with a null pointer and, if
 * the caller wants it, a reason.
 */
#pragma once
// A machine without the USB bridge.

#include "bridge/hid_device.h"

namespace testing_support {

class NoHidBackend : public bridge::HidBackend {
public:
    QList<bridge::HidDeviceInfo> enumerate(quint16, quint16) override { return {}; }
    std::unique_ptr<bridge::HidDevice> open(const QString&, QString* error) override
    {
        if (error)
            *error = QStringLiteral("no such device");
        return nullptr;
    }
};

} // namespace testing_support
