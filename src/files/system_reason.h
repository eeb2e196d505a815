#pragma once
// The system's own words for an error number ("No space left on device"), as the console's
// file messages give them.

#include <QString>
#include <cstring>

namespace core {

inline QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace core
