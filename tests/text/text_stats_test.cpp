/*
 * Checks the figures analyze gives for a selection before it is sent: bytes, whether it was cut,
 * characters kept, and units the encoding cannot carry. Worked cases come first; then the byte
 * count is held against what encodeText really writes for the kept part. The last two tests pass
 * analyze a conversion table, one altered and one as built, and compare the result with the answer
 * it gives without one. All but the worked cases need the generated table beside the test
 * executable.
 */
#include "text/encoder.h"
#include "text/gbk.h"
#include "text/text_stats.h"

#include "text_test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace text;
using text_test::repeat;

namespace {

// The braces of expected read: bytes, cut or not, characters kept, units not representable.
struct StatsCase {
    QString selection;
    int mode;
    int maxTextBytes;
    TextStats expected;
};

TEST(TextStats, TellsWhatSynthesisWouldSend)
{
    // Characters are UTF-16 units, so an emoji counts as two. "A文😀" in mode 1 is 1 + 2 + 1 + 1 = 5
    // bytes with two units lost; in mode 3 it is 4 × 2 = 8. The full-width question mark is not
    // counted as lost in mode 2, although its code is also the one that replaces missing
    // characters.
    const StatsCase cases[] = {
        {QStringLiteral("你好"), 1, 4091, {4, false, 2, 0}},
        {QStringLiteral("A文😀"), 1, 4091, {5, false, 4, 2}},
        {QStringLiteral("A文😀"), 3, 4091, {8, false, 4, 2}},
        {QStringLiteral("这文傈？€"), 2, 4091, {10, false, 5, 1}}, // only 傈 has no Big5 form at all
        {QStringLiteral("傈"), 1, 4091, {2, false, 1, 0}},
        {QStringLiteral("\uF8F5"), 2, 4091, {1, false, 1, 1}},
        {QStringLiteral("\uF8F5"), 1, 4091, {1, false, 1, 0}},
        {repeat(u"a", 4092), 1, 4091, {4091, true, 4091, 0}},
        {repeat(u"中", 257), 2, 512, {512, true, 256, 0}},
        {QStringLiteral("中中😀"), 1, 4, {4, true, 2, 0}}, // what is cut off is not counted
        {QString(), 1, 4091, {0, false, 0, 0}},
    };
    for (const StatsCase& c : cases) {
        const TextStats s = analyze(c.selection, c.mode, c.maxTextBytes);
        const std::string what = c.selection.left(8).toStdString() + " mode " + std::to_string(c.mode);
        EXPECT_EQ(s.textBytes, c.expected.textBytes) << what;
        EXPECT_EQ(s.trimmed, c.expected.trimmed) << what;
        EXPECT_EQ(s.keptChars, c.expected.keptChars) << what;
        EXPECT_EQ(s.unrepresentable, c.expected.unrepresentable) << what;
    }
}

TEST(TextStats, CountsTheBytesTheConversionWrites)
{
    // The piece has 11 units, so the text has 6600. At one byte or more each, both limits cut it
    // in every mode.
    const QString text = repeat(u"合成a\r\n€😀这傈\u007F", 600);
    for (int mode = 0; mode <= 4; ++mode) {
        for (const int limit : {4091, 512}) {
            const TextStats s = analyze(text, mode, limit);
            // Only the kept beginning is encoded, since textBytes speaks of that part and not of
            // the whole selection.
            const EncodeResult r =
                encodeText(QStringView(text).first(s.keptChars), mode, limit, text_test::builtTableDir());
            ASSERT_EQ(r.status, EncodeResult::Status::Ok);
            EXPECT_EQ(s.textBytes, r.bytes.size()) << "mode " << mode << " limit " << limit;
        }
    }
}

TEST(TextStats, ABig5CodeOf0InTheTableCountsAsUnrepresentable)
{
    QFile built(QDir(text_test::builtTableDir()).filePath(QString::fromLatin1(kTableFileName)));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    QByteArray bytes = built.readAll();
    // The record of 文 starts at its index times the record size. Its first two bytes are the Big5
    // code and the next two the UTF-16 unit, so clearing two bytes leaves the character known but
    // without a Big5 code.
    const int wen = recordIndex(0xCE, 0xC4) * kTableRecordBytes;
    bytes[wen] = 0;
    bytes[wen + 1] = 0;
    const ConversionTable table = ConversionTable::fromBytes(bytes);
    const QString text = QStringLiteral("A文这");
    const TextStats s = analyze(text, 2, 4091, &table);
    EXPECT_EQ(s.unrepresentable, 1);
    EXPECT_EQ(s.keptChars, 3);
    EXPECT_EQ(s.textBytes, encodeText(text, 2, 4091, table).bytes.size());
    // Without the table at hand, and in the other encodings, the character is sendable.
    EXPECT_EQ(analyze(text, 2, 4091).unrepresentable, 0);
    EXPECT_EQ(analyze(text, 3, 4091, &table).unrepresentable, 0);
}

// The preview reads the table it is given instead of building its knowledge from ICU; the two
// agree on every character the shipped table holds.
TEST(TextStats, TheShippedTableAndIcuAgreeOnEveryCharacterInBig5)
{
    const ConversionTable table = ConversionTable::load(text_test::builtTableDir());
    ASSERT_EQ(table.status(), ConversionTable::Status::Ok);
    int own = 0;
    // Every unit is tried alone, zero and lone surrogates included. The assertions stop at the
    // first disagreement, which keeps a broken table from printing thousands of failures.
    for (int u = 0; u < 0x10000; ++u) {
        const QChar c{char16_t(u)};
        const TextStats fromTable = analyze(QStringView(&c, 1), 2, 4091, &table);
        const TextStats fromIcu = analyze(QStringView(&c, 1), 2, 4091);
        ASSERT_EQ(fromTable.unrepresentable, fromIcu.unrepresentable) << "U+" << std::hex << u;
        ASSERT_EQ(fromTable.textBytes, fromIcu.textBytes) << "U+" << std::hex << u;
        own += fromTable.unrepresentable == 0;
    }
    EXPECT_GT(own, 10000); // not an empty table on both sides
}

} // namespace
