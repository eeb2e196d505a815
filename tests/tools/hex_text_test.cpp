// The hex entry box's parser and the automatic synthesis header.

#include "tools/hex_text.h"

#include <gtest/gtest.h>

namespace {

// The name also becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation. The expected hex is upper case without separators.
struct HexCase {
    const char* name;
    QString text;
    bool ok;
    const char* hex; // expected bytes
};

// GoogleTest finds this through the namespace of HexCase, so it must stay beside the type.
void PrintTo(const HexCase& c, std::ostream* os)
{
    *os << c.name;
}

// The length 00 1E is 30: two bytes 01 01 and 28 bytes of text.
const QString kInitialText = QStringLiteral(
    "FD 00 1E 01 01 BB B6 D3 AD B9 DB BF B4 D3 EF D2 F4 BA CF B3 C9 CF B5 CD B3 B5 C4 D1 DD CA BE A3 A1\r\n");

class HexParseTable : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexParseTable, GivesTheTypedBytesOrRefuses)
{
    const HexCase& c = GetParam();
    const tools::HexParse parsed = tools::parseHex(c.text);
    EXPECT_EQ(parsed.ok, c.ok);
    // Refused cases expect no bytes, so pairs read before the error must not be returned.
    EXPECT_EQ(parsed.bytes.toHex().toUpper(), QByteArray(c.hex));
}

// Pairs are expected at positions 0, 3, 6 and so on, with one character between them that is not a
// hex digit. In "FD  00" the second pair is therefore read as a space and a 0, and refused. In "FD
// 001" the last 1 has no pair after it and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexParseTable,
    ::testing::Values(HexCase{"InitialTextWithItsLineBreak", kInitialText, true,
                              "FD001E0101BBB6D3ADB9DBBFB4D3EFD2F4BACFB3C9CFB5CDB3B5C4D1DDCABEA3A1"},
                      HexCase{"LowerCase", QStringLiteral("fd 00 01 21"), true, "FD000121"},
                      HexCase{"AnySeparator", QStringLiteral("FD,00;01/21"), true, "FD000121"},
                      HexCase{"TwoSeparatorsShiftThePairs", QStringLiteral("FD  00"), false, ""},
                      HexCase{"IncompleteLastPairDropped", QStringLiteral("FD 0"), true, "FD"},
                      HexCase{"OnePairNoSeparator", QStringLiteral("FD"), true, "FD"},
                      HexCase{"DigitsWhereASeparatorBelongs", QStringLiteral("FD0001"), false, ""},
                      HexCase{"DigitSeparatorLateInTheText", QStringLiteral("FD 00 0102 03"), false, ""},
                      HexCase{"TrailingCharacterAfterTheLastPairDropped", QStringLiteral("FD 001"), true,
                              "FD00"},
                      HexCase{"OneCharacter", QStringLiteral("F"), false, ""},
                      HexCase{"Empty", QString(), true, ""},
                      HexCase{"NonHexDigit", QStringLiteral("FD 0G"), false, ""},
                      HexCase{"FullWidthDigitsAreNotHex", QStringLiteral("FD ０１"), false, ""},
                      HexCase{"LineBreakBetweenPairs", QStringLiteral("FD\r\n00"), false, ""}),
    [](const ::testing::TestParamInfo<HexCase>& info) { return std::string(info.param.name); });

TEST(SynthesisHeader, CarriesTheChosenEncodingAndTheBytesUnconverted)
{
    // The length 0004 covers the 01, the encoding byte and the two typed bytes. The typed bytes
    // stay the same for encoding 4.
    const QByteArray typed = QByteArray::fromHex("BBB6");
    EXPECT_EQ(tools::withSynthesisHeader(typed, 1), QByteArray::fromHex("FD0004 01 01 BBB6"));
    EXPECT_EQ(tools::withSynthesisHeader(typed, 4), QByteArray::fromHex("FD0004 01 04 BBB6"));
}

TEST(SynthesisHeader, RefusesWhatTheLengthFieldCannotHold)
{
    // The 16-bit length counts two bytes besides the typed ones, so 65533 is the most that fits.
    // The FD and the length field itself add the 3 bytes checked below.
    const QByteArray largest(0xFFFF - 2, 'A');
    const std::optional<QByteArray> frame = tools::withSynthesisHeader(largest, 1);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->left(3), QByteArray::fromHex("FDFFFF"));
    EXPECT_EQ(frame->size(), 0xFFFF + 3);
    // One byte more must give no frame, not a length wrapped round to 0.
    EXPECT_FALSE(tools::withSynthesisHeader(largest + 'A', 1).has_value());
}

} // namespace
