// Elsewhere the HID layer's own error says why a device did not open.

#include "bridge/hidraw_access.h"

namespace bridge {

bool deviceAccessDenied(const QString&)
{
    return false;
}

} // namespace bridge
