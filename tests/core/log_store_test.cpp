// The work log's store: lines as the log box shows them, every character kept, chunks that
// never cut a line, and clearing that gives the memory back.

#include "log/log_store.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Reads line by line through the index, so the count and the line lookup are tested together.
QStringList linesOf(const core::LogStore& store)
{
    QStringList out;
    for (qint64 i = 0; i < store.lineCount(); ++i)
        out << store.line(i);
    return out;
}

TEST(LogStore, LinesAreWhatTheBoxShows)
{
    struct Case {
        const char* name;
        QStringList appends;
        QStringList lines;
    };
    // An empty store already has one line, and a text ending in a break has an empty line after
    // it. CR LF is one break only within a single append; split over two it makes an extra empty
    // line, so writers must keep the pair together.
    const Case cases[] = {
        {"empty", {}, {""}},
        {"records end in CR LF",
         {"发出一帧，字节数 4\r\n----> FD 00 01 02 \r\n"},
         {"发出一帧，字节数 4", "----> FD 00 01 02 ", ""}},
        {"a lone CR, a lone LF, the separators",
         {QStringLiteral("a\rb\nc\u2028d\u2029e")},
         {"a", "b", "c", "d", "e"}},
        {"CR at the end of one append and LF at the start of the next are two breaks",
         {"a\r", "\nb"},
         {"a", "", "b"}},
        {"a line continued by the next append", {"ab", "c\r\n"}, {"abc", ""}},
        {"characters outside the basic plane",
         {QStringLiteral("\U0001F600x\r\n")},
         {QStringLiteral("\U0001F600x"), ""}},
    };
    for (const Case& c : cases) {
        core::LogStore store;
        QString all;
        for (const QString& a : c.appends) {
            store.append(a);
            all += a;
        }
        EXPECT_EQ(linesOf(store), c.lines) << c.name;
        // The lines leave the breaks out, but the text must give them back exactly as they came.
        EXPECT_EQ(store.text(), all) << c.name;
        EXPECT_EQ(store.lineCount(), c.lines.size()) << c.name;
    }
}

TEST(LogStore, ManyChunksKeepEveryLineWholeAndInOrder)
{
    core::LogStore store;
    QString all;
    // The running number makes every line different, so a line lost, doubled or swapped at a
    // chunk's edge shows up.
    for (int i = 0; i < 20000; ++i) {
        const QString record =
            QStringLiteral("<---- 返回：%1  第%2行\r\n").arg(i % 256, 2, 16, QLatin1Char('0')).arg(i);
        store.append(record);
        all += record;
    }
    // A line is never cut, so one longer than a chunk has to be stored whole, and the next append
    // must still work.
    store.append(QString(3 * core::LogStore::kChunkBytes, QLatin1Char('x')) +
                 QStringLiteral("\r\n")); // larger than a chunk
    all += QString(3 * core::LogStore::kChunkBytes, QLatin1Char('x')) + QStringLiteral("\r\n");
    store.append(QStringLiteral("end\r\n"));
    all += QStringLiteral("end\r\n");
    // Without many chunks the checks below would prove nothing about their edges.
    ASSERT_GT(store.chunkCount(), 10);
    EXPECT_EQ(store.text(), all);
    const QStringList expected = all.split(QStringLiteral("\r\n"));
    EXPECT_EQ(linesOf(store), expected);
    QByteArray joined;
    for (qsizetype i = 0; i < store.chunkCount(); ++i)
        joined += store.chunkBytes(i).toByteArray();
    // The chunks put end to end are the UTF-8 text, with no gap or overlap.
    EXPECT_EQ(joined, all.toUtf8());

    // A stretch across chunks, with the breaks given as LF.
    const core::LogStore::Position from{5, 3};
    const core::LogStore::Position to{15000, 4};
    QString stretch = expected[5].mid(3);
    for (int l = 6; l < 15000; ++l)
        stretch += QLatin1Char('\n') + expected[l];
    stretch += QLatin1Char('\n') + expected[15000].left(4);
    EXPECT_EQ(store.text(from, to, u"\n"), stretch);
    EXPECT_EQ(store.text(to, from, u"\n"), QString());
    EXPECT_EQ(store.text({}, store.end(), u"\r\n"), all);
}

TEST(LogStore, ClearingGivesTheMemoryBack)
{
    core::LogStore store;
    const qint64 empty = store.memoryBytes();
    for (int i = 0; i < 100000; ++i)
        store.append(QStringLiteral("发出一帧，字节数 4\r\n----> FD 00 01 02 \r\n"));
    // One record is 48 bytes in UTF-8, so the text alone comes to 4.8 million.
    EXPECT_GT(store.memoryBytes(), 3'000'000);
    // Compact: not much more than the UTF-8 text and four bytes a line.
    EXPECT_LT(store.memoryBytes(),
              store.byteCount() + 8 * store.lineCount() + 2 * core::LogStore::kChunkBytes);
    store.clear();
    // Equality with the fresh store means that clearing keeps no spare capacity.
    EXPECT_EQ(store.memoryBytes(), empty);
    EXPECT_EQ(store.lineCount(), 1);
    EXPECT_TRUE(store.isEmpty());
}

} // namespace

// The text a screen reader reads is the lines joined by LF: every offset into it is found from
// the per-chunk counts, and every place in the store has its offset, across many chunks.
TEST(LogStore, CharacterOffsetsAreThoseOfTheLinesJoinedByLf)
{
    const QStringList appendsOfEach[] = {
        {},
        {"a\r", "\nb"},
        {QStringLiteral("a\rb\nc\u2028d\u2029e")},
        {QStringLiteral("\U0001F600x\r\n汉字\r\n")},
    };
    core::LogStore many;
    for (int i = 0; i < 5000; ++i)
        many.append(QStringLiteral("发出一帧，字节数 %1\r\n----> FD 00 01 02 \U0001F600\r\n").arg(i));
    ASSERT_GT(many.chunkCount(), 3);
    std::vector<std::unique_ptr<core::LogStore>> stores;
    for (const QStringList& appends : appendsOfEach) {
        stores.push_back(std::make_unique<core::LogStore>());
        for (const QString& a : appends)
            stores.back()->append(a);
    }
    std::vector<const core::LogStore*> all;
    for (const auto& s : stores)
        all.push_back(s.get());
    all.push_back(&many);
    for (const core::LogStore* store : all) {
        const QString joined = linesOf(*store).join(QLatin1Char('\n'));
        ASSERT_EQ(store->characterCount(), joined.size());
        // Every offset of the small stores; of the large one, every line's start and end and a spread.
        std::vector<qint64> offsets;
        const qint64 step = joined.size() > 1000 ? 97 : 1;
        for (qint64 o = 0; o <= joined.size(); o += step)
            offsets.push_back(o);
        offsets.push_back(joined.size());
        for (const qint64 offset : offsets) {
            const qint64 line = joined.left(offset).count(QLatin1Char('\n'));
            const qint64 column =
                offset - (offset == 0 ? 0 : joined.lastIndexOf(QLatin1Char('\n'), offset - 1) + 1);
            const core::LogStore::Position at = store->positionAtCharacter(offset);
            ASSERT_EQ(at.line, line) << offset;
            ASSERT_EQ(at.column, column) << offset;
            ASSERT_EQ(store->characterOffset(at), offset);
        }
    }
    // Beyond the end, and a column past its line's end, are clamped.
    EXPECT_EQ(many.positionAtCharacter(many.characterCount() + 5), many.end());
    EXPECT_EQ(many.characterOffset({1, 1000}), many.characterOffset({2, 0}) - 1);
    many.clear();
    EXPECT_EQ(many.characterCount(), 0);
}
