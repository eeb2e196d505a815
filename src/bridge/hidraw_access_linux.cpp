// hidraw nodes on Linux: plain files with owner, group and mode.

#include "bridge/hidraw_access.h"

#include <cerrno>
#include <unistd.h>

namespace bridge {

bool deviceAccessDenied(const QString& path)
{
    const QByteArray native = path.toLocal8Bit();
    return ::access(native.constData(), R_OK | W_OK) != 0 && errno == EACCES;
}

} // namespace bridge
