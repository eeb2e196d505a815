/*
 * Looks up the log wording of a one-byte reply in one table shared by both links; an unlisted code
 * and a null column both give nullopt.
 */
#include "protocol/reply_codes.h"

#include <array>

namespace reply {
namespace {

struct Row {
    std::uint8_t code;
    const char* serial; // nullptr: not interpreted on the serial link
    const char* bridge; // nullptr: no line on the bridge
};

// Keep each code in one row only: find() stops at the first match, so a second row would never be
// read.
constexpr std::array kRows{
    Row{kReceived, "41  接收成功", "<-0x41  接收成功"},
    Row{kReceiveFailed, "45  接收失败", "<-0x45  接收失败"},
    Row{kInitialized, "4A  初始化成功回传", "<-0x4A  初始化成功回传"},
    Row{kPlaying, "4E  芯片正在播音", "<-0x4E  芯片正在播音"},
    Row{kIdle, "4F  芯片空闲", "<-0x4F  芯片空闲"},
    Row{kVersion, "58  软件版本号", nullptr},
    Row{kBridgeAck, nullptr, nullptr},
    Row{kBridgeWasIdle, nullptr, "<-0xAA接收成功，芯片原状态空闲"},
    Row{kBridgeWasPaused, nullptr, "<-0xAB接收成功，芯片原状态暂停"},
    Row{kBridgeWasPlaying, nullptr, "<-0xAC接收成功，芯片原状态播音"},
    Row{kBridgeHardwarePlaying, nullptr, "<-硬件查询，2740处于播音状态"},
};

const Row* find(std::uint8_t code)
{
    for (const Row& row : kRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

} // namespace

std::optional<QString> serialText(std::uint8_t code)
{
    const Row* row = find(code);
    // Row first, then column: 0xAA has a row but a null serial text, so it gives nullopt here,
    // while bridgeLine(0xAA) returns its line.
    if (!row || !row->serial)
        return std::nullopt;
    return QString::fromUtf8(row->serial);
}

std::optional<QString> bridgeLine(std::uint8_t code)
{
    const Row* row = find(code);
    if (!row || !row->bridge)
        return std::nullopt;
    return QString::fromUtf8(row->bridge);
}

} // namespace reply
