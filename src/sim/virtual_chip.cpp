#include "sim/virtual_chip.h"

#include "core/frame.h"
#include "core/reply_codes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sim {

namespace {

constexpr int kLengthEnd = 3;        // head and the two length bytes
constexpr int kMaxTagChars = 10;     // between the brackets; a longer "[..." is spoken text
constexpr int kMaxSpeed = 10;
constexpr std::uint8_t kMaxEncoding = static_cast<std::uint8_t>(frame::Encoding::Utf16Be);
constexpr char kNotAscii = 0;        // stands for any character outside ASCII after decoding

// Each speed step scales the time per character by 2^(1/5): [s0] takes twice as long as the
// default [s5], [s10] half as long.
double charMs(double msPerChar, int speed)
{
    return msPerChar * std::exp2(double(kDefaultSpeedForScale - speed) / 5.0);
}

} // namespace

// Placed here so that charMs can name it without exposing another constant in the header.
} // namespace sim
