/*
 * Runs the text-to-frame conversion with fixed inputs and compares the resulting bytes, written as
 * spaced hex. Modes 0 and 1 give GBK, 2 gives Big5, 3 gives UTF-16 low byte first and 4 high byte
 * first. The first tests use the built table and check worked bytes, the agreement of charSize
 * with the real output, and trimming at the limit. The rest give the conversion a scratch folder
 * whose table file is absent, cut short, altered or not a regular file, and check status, bytes
 * and message together.
 */
#include "text/encoder.h"
#include "text/gbk.h"

#include "text_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

using namespace text;
using text_test::builtTableDir;
using text_test::hex;
using text_test::repeat;
using Status = EncodeResult::Status;

namespace {

// The limit counts bytes of the target encoding, not characters: 4091 holds 2045 two-byte
// characters and leaves one byte unused.
constexpr int kSerialLimit = 4091;

// The text is read up to its terminating zero unit, so a case cannot contain U+0000.
struct FrameCase {
    const char16_t* text;
    int mode;
    const char* bytes;
};

TEST(EncodeText, WorkedFramesInEveryMode)
{
    // 文 is U+6587, hence "87 65" in mode 3 and "65 87" in mode 4. The emoji is a surrogate pair,
    // and each half becomes its own "?", even in the UTF-16 modes that could have carried it.
    // U+F8F5 is the single byte FF in GBK but a one-byte "?" in Big5.
    const FrameCase cases[] = {
        {u"你好", 0, "C4 E3 BA C3"},
        {u"你好", 1, "C4 E3 BA C3"},
        {u"你好", 2, "A7 41 A6 6E"},
        {u"你好", 3, "60 4F 7D 59"},
        {u"你好", 4, "4F 60 59 7D"},
        {u"A文", 0, "41 CE C4"},
        {u"A文", 1, "41 CE C4"},
        {u"A文", 2, "41 A4 E5"},
        {u"A文", 3, "41 00 87 65"},
        {u"A文", 4, "00 41 65 87"},
        {u"丂", 3, "02 4E"}, // GBK 81 40, record 0
        {u"这傈", 2, "B3 6F A1 48"},
        {u"a\r\n", 2, "61 0D 0A"},
        {u"a\r\n", 4, "00 61 00 0D 00 0A"},
        {u"😀", 1, "3F 3F"}, // outside code page 936: "?" per unit, in every mode
        {u"😀", 2, "3F 3F"},
        {u"😀", 3, "3F 00 3F 00"},
        // Single bytes that no table covers.
        {u"\u007F", 2, "7F"},
        {u"\u007F", 3, "7F 00"},
        {u"\u007F", 4, "00 7F"},
        {u"€", 1, "80"},
        {u"€", 2, "A3 E1"},
        {u"€", 3, "AC 20"},
        {u"€", 4, "20 AC"},
        {u"\uF8F5", 1, "FF"},
        {u"\uF8F5", 2, "3F"},
        {u"\uF8F5", 3, "F5 F8"},
    };
    for (const FrameCase& c : cases) {
        const EncodeResult r = encodeText(QString::fromUtf16(c.text), c.mode, kSerialLimit, builtTableDir());
        ASSERT_EQ(r.status, Status::Ok) << r.message.toStdString();
        EXPECT_EQ(hex(r.bytes), c.bytes) << QString::fromUtf16(c.text).toStdString() << " mode " << c.mode;
    }
}

TEST(EncodeText, SizeRuleEqualsBytesSentForEveryCharacter)
{
    // The string starts uninitialized, so the loop has to fill each position. It covers U+0000 and
    // the surrogates as well, which a literal could not easily do.
    QString everyUnit(0x10000, Qt::Uninitialized);
    for (int u = 0; u < 0x10000; ++u)
        everyUnit[u] = QChar(char16_t(u));
    for (int mode = 0; mode <= 4; ++mode) {
        // The limit of 1,048,576 is far above the 131,072 bytes that 65,536 units need at two
        // bytes each, so trimming cannot hide a difference in size.
        const EncodeResult r = encodeText(everyUnit, mode, 1 << 20, builtTableDir());
        ASSERT_EQ(r.status, Status::Ok) << "mode " << mode;
        qsizetype expected = 0;
        for (const QChar c : everyUnit)
            expected += charSize(c, mode);
        EXPECT_EQ(r.bytes.size(), expected) << "mode " << mode;
    }
}

// A selection of exactly L one-byte characters is sent whole in every encoding.
TEST(EncodeText, SendsTheLastCharacterOfAFullFrame)
{
    for (const int limit : {kSerialLimit, 512}) {
        // The closing Z differs from the filler, so a lost last character shows up in the bytes
        // and not just in the count.
        const QString full = repeat(u"a", limit - 1) + QStringLiteral("Z");
        // Modes 3 and 4 are left out because "a" takes two bytes there and a limit of 4091 could
        // not be filled exactly.
        for (int mode = 0; mode <= 2; ++mode) {
            // The added "x" puts the text one byte over the limit, so trimLength has to cut. It
            // must return exactly the limit, which is also the length of full.
            const QString selection = full.first(trimLength(full + QStringLiteral("x"), limit, mode));
            const EncodeResult r = encodeText(selection, mode, limit, builtTableDir());
            ASSERT_EQ(r.status, Status::Ok);
            EXPECT_EQ(r.bytes.size(), limit) << "mode " << mode;
            EXPECT_EQ(r.bytes.back(), 'Z') << "mode " << mode;
        }
    }
}

TEST(EncodeText, NeverMoreThanTheLimitAndNeverHalfACharacter)
{
    // With a limit of 5, three two-byte characters need 6 bytes, so two are kept and the fifth
    // byte stays unused. The euro sign takes two bytes in Big5, so it no longer fits after "abcd",
    // though its single GBK byte would.
    const FrameCase cases[] = {
        {u"中中中", 1, "D6 D0 D6 D0"},
        {u"abc", 3, "61 00 62 00"},
        {u"abcd€", 2, "61 62 63 64"},
    };
    for (const FrameCase& c : cases) {
        const EncodeResult r = encodeText(QString::fromUtf16(c.text), c.mode, 5, builtTableDir());
        EXPECT_EQ(hex(r.bytes), c.bytes) << "mode " << c.mode;
    }
}

// ---------------------------------------------------------------- the table file

class TableFile : public ::testing::Test {
public:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.filePath(QString::fromLatin1(kTableFileName)); }
    // Truncation matters when a shorter file replaces a longer one. The file is closed on return,
    // so the bytes are on disk before the next conversion opens it. A failed ASSERT leaves only
    // this function, not the calling test.
    void write(const QByteArray& bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Gives an empty array when the file cannot be opened, so a caller that cuts it up must check
    // its size first.
    static QByteArray builtTable()
    {
        QFile file(QDir(builtTableDir()).filePath(QString::fromLatin1(kTableFileName)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    EncodeResult encode(const char16_t* text, int mode) const
    {
        return encodeText(QString::fromUtf16(text), mode, kSerialLimit, m_dir.path());
    }

private:
    // Each test gets its own folder, removed with its contents afterwards, but the cases within
    // one test share it.
    QTemporaryDir m_dir;
};

// The prepare function sets up what lies at the table's path just before the conversion. For a
// status other than Ok the expected bytes are empty: no partial output.
struct TableFileCase {
    const char* name;
    std::function<void(const TableFile&)> prepare;
    const char16_t* text;
    int mode;
    Status status;
    const char* bytes;
};

TEST_F(TableFile, LookedForAndCheckedOnEveryConversion)
{
    // GBK CE C4 is 77 lead bytes after 81 and 132 trail bytes after 40. With 191 records per lead
    // byte and 4 bytes per record, that is (77 * 191 + 132) * 4 = 59356.
    constexpr int wenOffset = 59356; // the record of 文
    const QByteArray table = builtTable();
    ASSERT_EQ(table.size(), kTableFileBytes);
    // The inner lambda holds its own copy of the bytes, because it runs long after this call has
    // returned.
    const auto file = [](QByteArray bytes) { return [bytes](const TableFile& t) { t.write(bytes); }; };
    const auto nothing = [](const TableFile&) {};
    // A record is the Big5 code followed by the UTF-16 unit, two bytes each, so 0 clears the first
    // and 2 the second.
    const auto zeroed = [&](int from) {
        QByteArray t = table;
        t[wenOffset + from] = 0;
        t[wenOffset + from + 1] = 0;
        return t;
    };
    const QByteArray noBig5 = zeroed(0), noUtf16 = zeroed(2);

    // A missing file fails modes 2 to 4 even for plain ASCII, while a short one fails only when a
    // needed record is not wholly inside it. Two bytes of the record are not enough for mode 2,
    // although they hold the Big5 code. Zero is an ordinary answer for Big5 but marks damage for
    // UTF-16.
    const TableFileCase cases[] = {
        {"present", file(table), u"A文", 3, Status::Ok, "41 00 87 65"},
        {"missing", nothing, u"文", 2, Status::TableMissing, ""},
        {"missing, ASCII only", nothing, u"A", 4, Status::TableMissing, ""},
        {"missing, GBK needs none", nothing, u"A文", 1, Status::Ok, "41 CE C4"},
        {"empty, no record needed", file({}), u"A", 2, Status::Ok, "41"},
        {"empty", file({}), u"A文", 2, Status::TableDamaged, ""},
        {"ends before the record", file(table.first(wenOffset)), u"文", 3, Status::TableDamaged, ""},
        {"ends inside the record", file(table.first(wenOffset + 2)), u"文", 2, Status::TableDamaged, ""},
        {"ends after the record", file(table.first(wenOffset + 4)), u"文", 2, Status::Ok, "A4 E5"},
        {"longer than a table", file(table + QByteArray(100, '\x55')), u"文", 4, Status::Ok, "65 87"},
        // A Big5 code of 0: the character has no Big5 form and goes out as "?".
        {"Big5 code 0", file(noBig5), u"A文B", 2, Status::Ok, "41 3F 42"},
        {"Big5 code 0, UTF-16 sound", file(noBig5), u"文", 3, Status::Ok, "87 65"},
        {"UTF-16 unit 0", file(noUtf16), u"文", 4, Status::TableDamaged, ""},
        {"UTF-16 unit 0, Big5 sound", file(noUtf16), u"文", 2, Status::Ok, "A4 E5"},
        {"garbage text", file("not a table\r\n"), u"文", 3, Status::TableDamaged, ""},
        {"all zeros", file(QByteArray(kTableFileBytes, '\0')), u"文", 3, Status::TableDamaged, ""},
        {"far too large", file(QByteArray(kMaxTableFileBytes + 1, '\0')), u"A", 2, Status::TableDamaged, ""},
        {"a folder", [](const TableFile& t) { QDir().mkpath(t.path()); }, u"A", 2, Status::TableDamaged, ""},
        // Opening a FIFO for reading would wait for a writer forever.
        {"a FIFO", [](const TableFile& t) { ::mkfifo(QFile::encodeName(t.path()).constData(), 0600); }, u"A",
         3, Status::TableDamaged, ""},
    };
    for (const TableFileCase& c : cases) {
        // Both removals are needed: the first clears a file or FIFO, the second a folder left by
        // the previous case. A leftover would decide the outcome of the next one.
        QFile::remove(path());
        QDir(path()).removeRecursively();
        c.prepare(*this);
        const EncodeResult r = encode(c.text, c.mode);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(hex(r.bytes), c.bytes) << c.name;
        // A successful conversion must leave the message empty.
        const QString expectedMessage =
            c.status == Status::TableMissing   ? QString::fromUtf8(kTableMissingMessage)
            : c.status == Status::TableDamaged ? QString::fromUtf8(kTableDamagedMessage)
                                               : QString();
        EXPECT_EQ(r.message, expectedMessage) << c.name;
    }
}

TEST_F(TableFile, MessagesAreTheConsolesOwn)
{
    EXPECT_EQ(QString::fromUtf8(kTableMissingMessage),
              QStringLiteral("您目前选择的编码是Big5或Unicode（见界面右下角的编码选择）！ "
                             "找不到GBKToBig5AndUnicode.dat文件！ 无法解析文件编码！ "
                             "请选择GBK编码，再合成！"));
    EXPECT_TRUE(QString::fromUtf8(kTableDamagedMessage)
                    .contains(QStringLiteral("GBKToBig5AndUnicode.dat文件已损坏！")));
    // The damaged-file message must not say that the file cannot be found, so the two failures
    // stay distinguishable to the user.
    EXPECT_FALSE(QString::fromUtf8(kTableDamagedMessage).contains(QStringLiteral("找不到")));
}

TEST_F(TableFile, AFileAddedOrRemovedIsNoticedAtTheNextConversion)
{
    // Neither a failed lookup nor a loaded table may be remembered between calls. The last check
    // would return bytes if the table read for the second were reused.
    EXPECT_EQ(encode(u"文", 2).status, Status::TableMissing);
    write(builtTable());
    EXPECT_EQ(hex(encode(u"文", 2).bytes), "A4 E5");
    QFile::remove(path());
    EXPECT_EQ(encode(u"文", 2).status, Status::TableMissing);
}

} // namespace
