// The hex entry box's parser and the automatic synthesis header.

#include "tools/hex_text.h"

#include <gtest/gtest.h>

namespace {

// These tests pin down the two hex readers and the header put before typed bytes. The table runs
// parseHex, the strict form of the entry box: a pair, one separator, a pair, and so on. The later
// tests check the position reported on a refusal, then parseHexFrame, which accepts what the box
// accepts and looser forms besides. The last two build frames with withSynthesisHeader up to the
// largest length that its two-byte field can hold.
struct HexCase {
    const char* name;
    QString text;
    bool ok;
    // It is empty for a refused text, so a refusal must not hand back the bytes read before the
    // fault.
    const char* hex; // expected bytes
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of HexCase. A
// failing case is then reported by its name.
void PrintTo(const HexCase& c, std::ostream* os)
{
    *os << c.name;
}

// The length bytes 00 1E are 30: the two bytes 01 01 and the 28 that follow. At the end, CR stands
// in the separator's place and LF is left as half a pair, which is dropped.
const QString kInitialText = QStringLiteral(
    "FD 00 1E 01 01 BB B6 D3 AD B9 DB BF B4 D3 EF D2 F4 BA CF B3 C9 CF B5 CD B3 B5 C4 D1 DD CA BE A3 A1\r\n");

class HexParseTable : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexParseTable, GivesTheTypedBytesOrRefuses)
{
    const HexCase& c = GetParam();
    const tools::HexParse parsed = tools::parseHex(c.text);
    EXPECT_EQ(parsed.ok, c.ok);
    // toHex gives lower-case digits, while the table is written in upper case.
    EXPECT_EQ(parsed.bytes.toHex().toUpper(), QByteArray(c.hex));
}

// Pairs are expected at positions 0, 3, 6 and so on. In "FD  00" the second pair would start at 3
// with the extra space, so it is refused; in "FD 001" the stray 1 follows the last whole pair and
// is dropped. The names become parts of test names, so they must be unique and made of letters and
// digits.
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

// The box's refusal names the first character it could not take (the box selects it).
TEST(HexParse, ARefusalNamesTheFirstCharacterNotTaken)
{
    // Positions count from 0. In "FD 00 0102 03" the pair 01 is at 6 and 7, so position 8 should
    // hold a separator but holds 0.
    const std::pair<const char*, qsizetype> cases[] = {
        {"F", 0}, {"G0", 0}, {"FD 0G", 4}, {"FD0001", 2}, {"FD  00", 3}, {"FD 00 0102 03", 8},
    };
    for (const auto& [text, at] : cases) {
        const tools::HexParse parsed = tools::parseHex(QString::fromLatin1(text));
        EXPECT_FALSE(parsed.ok) << text;
        EXPECT_EQ(parsed.refusedAt, at) << text;
    }
    // An accepted text gives -1, since 0 is a real position.
    EXPECT_EQ(tools::parseHex(u"FD 00").refusedAt, -1);
}

// tqx-say's frames: the box's forms, and the forms the console writes and people type.
TEST(HexFrame, TakesTheFormsTheConsoleShows)
{
    // Once the strict reading fails, runs of digits may be joined, separators repeated, and "0x",
    // the arrow and braces may appear. "fd0001 21" is such a case: two runs, each of even length.
    const std::pair<QString, const char*> taken[] = {
        {QStringLiteral("FD 00 01 21"), "FD000121"},
        {QStringLiteral("FD 00 1"), "FD00"}, // the box's reading first: its last pair dropped
        {QStringLiteral("0xFD 0x00 0x01 0x21 "), "FD000121"},
        {QStringLiteral("0XFD,0x00"), "FD00"},
        {QStringLiteral("FD000121"), "FD000121"},
        {QStringLiteral("fd0001 21"), "FD000121"},
        {QStringLiteral("FD  00 \t01\r\n\r\n21"), "FD000121"},
        {QStringLiteral("----> FD 00 01 21 "), "FD000121"},
        {QStringLiteral("----> 0xFD 0x00 0x01 0x21 \r\n"), "FD000121"},
        {QStringLiteral("  ----> FD 00 01 21"), "FD000121"},
        {QStringLiteral("{0xFD, 0x00, 0x01, 0x21}"), "FD000121"},
    };
    for (const auto& [text, hex] : taken) {
        const tools::HexParse parsed = tools::parseHexFrame(text);
        EXPECT_TRUE(parsed.ok) << text.toStdString();
        EXPECT_EQ(parsed.bytes.toHex().toUpper(), QByteArray(hex)) << text.toStdString();
    }
    // "FD 001 21" also fails the strict reading, as its 1 stands where a separator belongs, so its
    // odd run is an error here and not a dropped tail.
    const std::pair<QString, qsizetype> refused[] = {
        {QStringLiteral("FD 001 21"), 3}, // an odd run: its first digit
        {QStringLiteral("FD 0G"), 4},     // no hex digit
        {QStringLiteral("0xFD 0x"), 5},   // "0x" with nothing after it
        {QStringLiteral("0xFD0x00"), 5},  // "0x" inside a run
        {QStringLiteral("FD ０１"), 3},   // full-width digits are neither digits nor separators
        {QStringLiteral("FD00，01"), 4},  // nor is a Chinese comma
        {QStringLiteral("  "), 0},        // nothing but separators
    };
    for (const auto& [text, at] : refused) {
        const tools::HexParse parsed = tools::parseHexFrame(text);
        EXPECT_FALSE(parsed.ok) << text.toStdString();
        EXPECT_EQ(parsed.refusedAt, at) << text.toStdString();
    }
}

TEST(SynthesisHeader, CarriesTheChosenEncodingAndTheBytesUnconverted)
{
    const QByteArray typed = QByteArray::fromHex("BBB6");
    // The length counts the two bytes after it and the typed bytes: 2 + 2 = 4. The second of those
    // two bytes is the encoding argument. fromHex skips the spaces.
    EXPECT_EQ(tools::withSynthesisHeader(typed, 1), QByteArray::fromHex("FD0004 01 01 BBB6"));
    EXPECT_EQ(tools::withSynthesisHeader(typed, 4), QByteArray::fromHex("FD0004 01 04 BBB6"));
}

TEST(SynthesisHeader, RefusesWhatTheLengthFieldCannotHold)
{
    // The length field ends at 0xFFFF and two of that are the command and encoding bytes, which
    // leaves 65533 for the text.
    const QByteArray largest(0xFFFF - 2, 'A');
    const std::optional<QByteArray> frame = tools::withSynthesisHeader(largest, 1);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->left(3), QByteArray::fromHex("FDFFFF"));
    // The first byte and the two length bytes are not counted by the length field, hence 3 more.
    EXPECT_EQ(frame->size(), 0xFFFF + 3);
    // One byte more would need the length 0x10000, which two bytes cannot hold, so no frame is
    // returned.
    EXPECT_FALSE(tools::withSynthesisHeader(largest + 'A', 1).has_value());
}

} // namespace
