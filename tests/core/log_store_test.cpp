// The work log's store: lines as the log box shows them, every character kept, chunks that
// never cut a line, and clearing that gives the memory back.

#include "log/log_store.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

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
        EXPECT_EQ(store.text(), all) << c.name;
        EXPECT_EQ(store.lineCount(), c.lines.size()) << c.name;
    }
}

TEST(LogStore, ManyChunksKeepEveryLineWholeAndInOrder)
{
    core::LogStore store;
    QString all;
    for (int i = 0; i < 20000; ++i) {
        const QString record =
            QStringLiteral("<---- 返回：%1  第%2行\r\n").arg(i % 256, 2, 16, QLatin1Char('0')).arg(i);
        store.append(record);
        all += record;
    }
    store.append(QString(3 * core::LogStore::kChunkBytes, QLatin1Char('x')) +
                 QStringLiteral("\r\n")); // larger than a chunk
    all += QString(3 * core::LogStore::kChunkBytes, QLatin1Char('x')) + QStringLiteral("\r\n");
    store.append(QStringLiteral("end\r\n"));
    all += QStringLiteral("end\r\n");
    ASSERT_GT(store.chunkCount(), 10);
    EXPECT_EQ(store.text(), all);
    const QStringList expected = all.split(QStringLiteral("\r\n"));
    EXPECT_EQ(linesOf(store), expected);
    QByteArray joined;
    for (qsizetype i = 0; i < store.chunkCount(); ++i)
        joined += store.chunkBytes(i).toByteArray();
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
    EXPECT_GT(store.memoryBytes(), 3'000'000);
    // Compact: not much more than the UTF-8 text and four bytes a line.
    EXPECT_LT(store.memoryBytes(),
              store.byteCount() + 8 * store.lineCount() + 2 * core::LogStore::kChunkBytes);
    store.clear();
    EXPECT_EQ(store.memoryBytes(), empty);
    EXPECT_EQ(store.lineCount(), 1);
    EXPECT_TRUE(store.isEmpty());
}

} // namespace
