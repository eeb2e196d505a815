#pragma once
// Layout of the code-conversion table file "GBKToBig5AndUnicode.dat". Kept free of Qt so that
// the generator tool, which links ICU only, shares it with the library.
//
// The file has no header: one 4-byte record for every GBK double-byte code with lead byte
// 0x81..0xFE and trail byte 0x40..0xFE, in code order. A record holds the Big5 code (byte 0
// trail, byte 1 lead) and the UTF-16 unit (byte 2 low, byte 3 high) of the character.

#include <cstdint>

namespace text {

constexpr const char* kTableFileName = "GBKToBig5AndUnicode.dat";

constexpr int kTableFirstLead = 0x81;
constexpr int kTableLastLead = 0xFE;
constexpr int kTableFirstTrail = 0x40;
constexpr int kTableLastTrail = 0xFE;
constexpr int kTableTrailsPerLead = kTableLastTrail - kTableFirstTrail + 1;                     // 191
constexpr int kTableRecordCount = (kTableLastLead - kTableFirstLead + 1) * kTableTrailsPerLead; // 24066
constexpr int kTableRecordBytes = 4;
constexpr int kTableFileBytes = kTableRecordCount * kTableRecordBytes; // 96264

// The Big5 full-width question mark: what a character with no Big5 form at all is sent as.
constexpr std::uint16_t kBig5QuestionMark = 0xA148;

struct TableRecord {
    std::uint16_t big5 = 0;  // lead byte << 8 | trail byte
    std::uint16_t utf16 = 0; // the character's UTF-16 code unit
};

constexpr bool inTableRange(int lead, int trail)
{
    return lead >= kTableFirstLead && lead <= kTableLastLead && trail >= kTableFirstTrail &&
           trail <= kTableLastTrail;
}

// Record number of a GBK double-byte code; meaningful only when inTableRange(lead, trail).
constexpr int recordIndex(int lead, int trail)
{
    return (lead - kTableFirstLead) * kTableTrailsPerLead + (trail - kTableFirstTrail);
}

static_assert(kTableRecordCount == 24066 && kTableFileBytes == 96264);
static_assert(recordIndex(0xCE, 0xC4) * kTableRecordBytes == 59356);

} // namespace text
