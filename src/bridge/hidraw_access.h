#pragma once
// Whether the system refuses this user the device node of a HID device. Enumeration works
// through udev without opening the node, so a bridge without the udev rule is listed and then
// fails to open; knowing why lets the console say what helps.

#include <QString>

namespace bridge {

// True when the node exists and this user may not read and write it.
bool deviceAccessDenied(const QString& path);

} // namespace bridge
