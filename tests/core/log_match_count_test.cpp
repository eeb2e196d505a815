// The find bar's count: every match of the store, ignoring case, numbered in the order the find
// steps through them; counted on when the log grows, afresh when it was emptied.

#include "log/log_match_count.h"

#include <gtest/gtest.h>

namespace {

// The matches as the find steps through them, line by line.
std::vector<core::LogStore::Position> matchesOf(const core::LogStore& store, const QString& needle)
{
    std::vector<core::LogStore::Position> out;
    for (qint64 l = 0; l < store.lineCount(); ++l) {
        const QString line = store.line(l);
        // The search goes on behind the match, so matches never overlap: "aa" is found in "aaaa"
        // at 0 and 2, not at 1. The needle must not be empty, or the position would never advance.
        for (qsizetype at = line.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
             at = line.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
            out.push_back({l, at});
    }
    return out;
}

void countAll(core::LogMatchCount& count)
{
    // Counting is done in portions. The limit on the rounds turns a count that never finishes into
    // a failure instead of a hang.
    for (int i = 0; i < 100000 && !count.step(1000); ++i) {
    }
    ASSERT_TRUE(count.done());
}

TEST(LogMatchCount, EveryMatchIsNumberedInOrder)
{
    core::LogStore store;
    // Every third line ends in 21, which makes 1000 of 3000. The bytes are written in lower case,
    // so the needle in capitals matches only if case is ignored.
    for (int i = 0; i < 3000; ++i)
        store.append(
            QStringLiteral("发出一帧，字节数 %1\r\n----> fd 00 01 %2 \r\n").arg(i).arg(i % 3 ? "02" : "21"));
    store.append(QStringLiteral("aaaa FD FD\r\n"));
    // With more than two chunks the numbering has to carry on across chunk borders.
    ASSERT_GT(store.chunkCount(), 2);
    for (const QString& needle : {QStringLiteral("FD 00 01 21"), QStringLiteral("fd"), QStringLiteral("aa"),
                                  QStringLiteral("字节数 29"), QStringLiteral("none")}) {
        core::LogMatchCount count(store, needle);
        countAll(count);
        const auto matches = matchesOf(store, needle);
        EXPECT_EQ(count.total(), qint64(matches.size())) << needle.toStdString();
        // About fifty matches are sampled: 3002 matches of "fd" give a step of 61, so ordinals 1,
        // 62, 123 and so on. The last match may be stepped over and is checked separately below.
        for (size_t i = 0; i < matches.size(); i += 1 + matches.size() / 50)
            EXPECT_EQ(count.ordinal(matches[i]), qint64(i + 1)) << needle.toStdString();
        if (!matches.empty()) {
            EXPECT_EQ(count.ordinal(matches.back()), qint64(matches.size()));
        }
    }
}

TEST(LogMatchCount, AnEmptyNeedleMatchesNothing)
{
    core::LogStore store;
    store.append(QStringLiteral("----> FD 00 01 21 \r\n"));
    core::LogMatchCount count(store, QString());
    countAll(count);
    EXPECT_EQ(count.total(), 0);
    EXPECT_EQ(count.ordinal({0, 12}), 0);
}

TEST(LogMatchCount, AGrownLogIsCountedOnAndAnEmptiedOneAfresh)
{
    core::LogStore store;
    store.append(QStringLiteral("x 01 21\r\n"));
    core::LogMatchCount count(store, QStringLiteral("01 21"));
    countAll(count);
    EXPECT_EQ(count.total(), 1);
    for (int i = 0; i < 5000; ++i)
        store.append(QStringLiteral("----> FD 00 01 21 \r\n"));
    // Appending alone takes back done(); the new lines are counted only by further steps.
    EXPECT_FALSE(count.done());
    countAll(count);
    EXPECT_EQ(count.total(), 5001);
    store.clear();
    // The new text holds matches at columns 0 and 6, so {0, 6} is number 2. A total still carrying
    // the old 5001 would show here.
    store.append(QStringLiteral("01 21 01 21\r\n"));
    EXPECT_FALSE(count.done());
    countAll(count);
    EXPECT_EQ(count.total(), 2);
    EXPECT_EQ(count.ordinal({0, 6}), 2);
}

} // namespace
