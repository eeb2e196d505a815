// The table the build generates, checked against the worked example, against the mapping
// rules it was made by, and against the C library's own GBK and Big5 converters.

#include "text/conversion_table.h"
#include "text/gbk.h"

#include "text_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>

using namespace text;

namespace {

class GeneratedTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_table = ConversionTable::load(text_test::builtTableDir()); }
    static std::optional<TableRecord> recordOf(QChar c)
    {
        const int code = gbkCode(c);
        return s_table.record(recordIndex(code >> 8, code & 0xFF));
    }
    static inline ConversionTable s_table;
};

// One GBK double-byte code through iconv, or nothing when iconv has no mapping for it.
std::optional<quint16> viaIconv(iconv_t cd, int lead, int trail, bool littleEndian)
{
    char in[2] = {char(lead), char(trail)};
    unsigned char out[8];
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 2;
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || sizeof out - outLeft != 2)
        return std::nullopt;
    return littleEndian ? quint16(out[1] << 8 | out[0]) : quint16(out[0] << 8 | out[1]);
}

TEST_F(GeneratedTable, HasEveryRecordAndTheWorkedExample)
{
    ASSERT_EQ(s_table.status(), ConversionTable::Status::Ok);
    ASSERT_EQ(s_table.recordCount(), kTableRecordCount);
    QFile file(QDir(text_test::builtTableDir()).filePath(QString::fromLatin1(kTableFileName)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.size(), kTableFileBytes);
    EXPECT_EQ(text_test::hex(bytes.mid(59356, 4)), "E5 A4 87 65"); // 文, GBK CE C4
    EXPECT_EQ(s_table.record(0)->utf16, 0x4E02);                   // 丂, GBK 81 40
}

TEST_F(GeneratedTable, TrailByte7FHoldsZeros)
{
    for (int lead = kTableFirstLead; lead <= kTableLastLead; ++lead) {
        const TableRecord r = *s_table.record(recordIndex(lead, 0x7F));
        EXPECT_EQ(r.big5, 0);
        EXPECT_EQ(r.utf16, 0);
    }
}

TEST_F(GeneratedTable, Big5IsOwnCodeThenTraditionalFormThenQuestionMark)
{
    const struct {
        char16_t c;
        quint16 big5;
    } cases[] = {
        {u'文', 0xA4E5}, // in Big5 itself
        {u'么', 0xA45C}, // in Big5 itself, although its traditional form 麼 is too
        {u'这', 0xB36F}, // simplified: the code of 這
        {u'们', 0xADCC}, // simplified: the code of 們
        {u'傈', 0xA148}, // neither it nor a traditional form is in Big5
        {u'？', 0xA148}, // the full-width question mark itself
    };
    for (const auto& c : cases) {
        const std::optional<TableRecord> r = recordOf(QChar(c.c));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->big5, c.big5) << std::hex << int(c.c);
        EXPECT_EQ(r->utf16, c.c);
    }
}

TEST_F(GeneratedTable, AgreesWithTheCLibrary)
{
    const iconv_t toUtf16 = iconv_open("UTF-16LE", "GBK");
    const iconv_t toBig5 = iconv_open("BIG5", "GBK");
    ASSERT_NE(toUtf16, iconv_t(-1));
    ASSERT_NE(toBig5, iconv_t(-1));
    ASSERT_EQ(viaIconv(toBig5, 0xCE, 0xC4, false), quint16(0xA4E5)); // the comparison means something

    for (int lead = kTableFirstLead; lead <= kTableLastLead; ++lead) {
        for (int trail = kTableFirstTrail; trail <= kTableLastTrail; ++trail) {
            if (trail == 0x7F)
                continue;
            const TableRecord r = *s_table.record(recordIndex(lead, trail));
            if (const auto unit = viaIconv(toUtf16, lead, trail, true)) {
                EXPECT_EQ(r.utf16, *unit) << std::hex << lead << trail;
            }
            // The C library's Big5 and Windows' part ways on a few duplicated box-drawing
            // codes; the ideographs of the GB2312 rows are compared.
            const bool ideographRow = lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1;
            if (const auto big5 = viaIconv(toBig5, lead, trail, false); big5 && ideographRow) {
                EXPECT_EQ(r.big5, *big5) << std::hex << lead << trail;
            }
        }
    }
    iconv_close(toUtf16);
    iconv_close(toBig5);
}

} // namespace

namespace {

TEST(TableDir, BesideTheProgramFirstThenTheSharedFolder)
{
    struct Case {
        const char* name;
        bool beside;
        bool shared;
        const char* expected; // relative to the scratch root
    };
    const Case cases[] = {
        {"beside only", true, false, "bin"},
        {"shared only", false, true, "share/tqx-console"},
        {"both: beside wins", true, true, "bin"},
        {"neither: told beside the program", false, false, "bin"},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        const QDir dir(root.path());
        ASSERT_TRUE(dir.mkpath("bin") && dir.mkpath("share/tqx-console"));
        for (const auto& [wanted, folder] :
             {std::pair{c.beside, "bin"}, std::pair{c.shared, "share/tqx-console"}}) {
            if (!wanted)
                continue;
            QFile table(dir.filePath(QString::fromLatin1(folder) + "/" + kTableFileName));
            ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(tableDir(dir.filePath("bin")), QDir::cleanPath(dir.filePath(c.expected))) << c.name;
    }
}

} // namespace
