#pragma once
// The chip's frame format: 0xFD, a 16-bit big-endian length of the bytes that follow it,
// a command byte, its parameter bytes, then text bytes. No checksum, no escaping: 0xFD may
// also occur inside the text. Every builder of the console goes through these functions.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace frame {

constexpr std::uint8_t kHead = 0xFD;
constexpr int kHeaderSize = 5; // head, length (2), command, encoding or segment byte
constexpr int kSerialMaxTextBytes = 4091;
constexpr int kBridgeMaxTextBytes = 512;
constexpr int kDispatchPieceBytes = 2000; // longer synthesis frames go out in two pieces
constexpr int kCacheSegments = 16;        // start segments 0..15 of the cache store
constexpr int kMaxCachePlays = 15;        // the high nibble of the cache-play byte

enum class Command : std::uint8_t {
    Synthesis = 0x01,
    Stop = 0x02,
    Pause = 0x03,
    Resume = 0x04,
    StatusQuery = 0x21,
    Standby = 0x22,
    CacheStore = 0x31,
    CachePlay = 0x32,
    VersionQuery = 0x58,
    WakeUp = 0xFF,
};

// Encoding byte of a synthesis frame and low nibble of the cache-play byte.
enum class Encoding : std::uint8_t { Gb2312 = 0, Gbk = 1, Big5 = 2, Utf16Le = 3, Utf16Be = 4 };
// How many there are: the encoding list (Combo5) has one entry for each, in this order.
inline constexpr int kEncodingCount = 5;
// The encoding a value of EncodingMode or of the list stands for, or nullopt outside 0..4.
constexpr std::optional<Encoding> encodingOf(int value)
{
    return value >= 0 && value < kEncodingCount ? std::optional(Encoding(value)) : std::nullopt;
}
// Two bytes a character (UTF-16, either byte order).
constexpr bool isUtf16(int encoding)
{
    return encoding == int(Encoding::Utf16Le) || encoding == int(Encoding::Utf16Be);
}

// 0xFD, L / 256, L % 256, command, params, text with L = 1 + params + text.
QByteArray build(std::uint8_t command, QByteArrayView params = {}, QByteArrayView text = {});
inline QByteArray build(Command command, QByteArrayView params = {}, QByteArrayView text = {})
{
    return build(static_cast<std::uint8_t>(command), params, text);
}

// FD 00 01 followed by the command byte.
QByteArray control(Command command);

// Synthesis frame: command 0x01, the encoding byte, the text bytes.
QByteArray synthesis(std::uint8_t encoding, QByteArrayView text);

// Writes head, length and command into bytes 0..3 of a frame whose total size is byteCount
// (the builders that assemble text behind the header in FrameBuff use this).
void writeHeader(QByteArray& buffer, int byteCount, Command command);

// ((plays & 0x0F) * 16) + encoding.
std::uint8_t cachePlayByte(int plays, int encoding);

// Length field of a complete frame, or -1 when it is shorter than three bytes.
int lengthField(QByteArrayView frame);

} // namespace frame
