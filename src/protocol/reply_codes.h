#pragma once
// The one-byte answers of the chip and of the bridge, and what the work log says of them.

#include <QString>
#include <cstdint>
#include <optional>

namespace reply {

constexpr std::uint8_t kReceived = 0x41;
constexpr std::uint8_t kReceiveFailed = 0x45;
constexpr std::uint8_t kInitialized = 0x4A;
constexpr std::uint8_t kPlaying = 0x4E;
constexpr std::uint8_t kIdle = 0x4F;
constexpr std::uint8_t kVersion = 0x53;   // 'S': first character of the version text
constexpr std::uint8_t kBridgeAck = 0x5E; // the bridge has taken a full report
constexpr std::uint8_t kBridgeWasIdle = 0xAA;
constexpr std::uint8_t kBridgeWasPaused = 0xAB;
constexpr std::uint8_t kBridgeWasPlaying = 0xAC;
constexpr std::uint8_t kBridgeHardwarePlaying = 0xAD;

// Text after "<---- 返回：" and the hex prefix on the serial link; nullopt for codes it ignores.
// The version code's text is completed by the caller with "：" and the whole reply burst.
std::optional<QString> serialText(std::uint8_t code);

// Whole work-log line for a bridge input report's code; nullopt for codes that write nothing
// (0x5E included: it only releases the sender).
std::optional<QString> bridgeLine(std::uint8_t code);

} // namespace reply
