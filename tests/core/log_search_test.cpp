// The log's find on the store alone, without a widget: where the next (or previous) match is,
// round the end, ignoring case; and a long search goes step by step within its time budget.

#include "log/log_search.h"
#include "log/log_store.h"

#include <gtest/gtest.h>

namespace {

using Position = core::LogStore::Position;
using Outcome = core::LogSearch::Outcome;

// Lines: 0 "发出一帧，字节数 4", 1 "----> FD 00 01 02 ", 2 "<---- 返回：41  接收成功",
// 3 "发出一帧，字节数 4", 4 "----> FD 00 01 03 ", 5 "".
const QString kLog = QStringLiteral("发出一帧，字节数 4\r\n----> FD 00 01 02 \r\n<---- 返回：41  接收成功\r\n"
                                    "发出一帧，字节数 4\r\n----> fd 00 01 03 \r\n");

TEST(LogSearch, FindsTheNextOrPreviousMatchRoundTheEnd)
{
    struct Case {
        const char* name;
        const char* needle;
        bool backward;
        Position from;
        Outcome outcome;
        Position match;
    };
    const Case cases[] = {
        {"forward from the start", "发出一帧", false, {0, 0}, Outcome::Found, {0, 0}},
        {"forward past the first match", "发出一帧", false, {0, 1}, Outcome::Found, {3, 0}},
        {"forward round the end", "接收成功", false, {4, 0}, Outcome::Found, {2, 13}},
        {"ignoring case", "FD 00 01 03", false, {0, 0}, Outcome::Found, {4, 6}},
        {"backward from the end", "发出一帧", true, {5, 0}, Outcome::Found, {3, 0}},
        {"backward before the column", "00", true, {1, 12}, Outcome::Found, {1, 9}},
        {"backward round the beginning", "fd 00 01 03", true, {0, 0}, Outcome::Found, {4, 6}},
        {"before the start on its own line, found on the way round",
         "----> FD 00 01 02",
         false,
         {1, 3},
         Outcome::Found,
         {1, 0}},
        {"nowhere", "4A", false, {2, 0}, Outcome::NotFound, {}},
        {"nowhere, backward", "4A", true, {2, 0}, Outcome::NotFound, {}},
        {"an empty needle finds nothing", "", false, {0, 0}, Outcome::NotFound, {}},
    };
    core::LogStore store;
    store.append(kLog);
    for (const Case& c : cases) {
        core::LogSearch search(store, QString::fromUtf8(c.needle), c.backward, c.from);
        Outcome outcome = Outcome::Searching;
        for (int steps = 0; steps < 100 && outcome == Outcome::Searching; ++steps)
            outcome = search.step(1000);
        EXPECT_EQ(outcome, c.outcome) << c.name;
        if (c.outcome == Outcome::Found && outcome == Outcome::Found) {
            EXPECT_EQ(search.matchStart(), c.match) << c.name;
            EXPECT_EQ(search.matchEnd(),
                      (Position{c.match.line, c.match.column + QString::fromUtf8(c.needle).size()}))
                << c.name;
        }
    }
}

TEST(LogSearch, ALongSearchGoesStepByStepWithinItsBudget)
{
    // 200 000 lines with the match in the last one: a step of no budget looks at 64 lines.
    core::LogStore store;
    for (int i = 0; i < 200'000; ++i)
        store.append(QStringLiteral("<---- 返回：41  接收成功\r\n"));
    store.append(QStringLiteral("<---- 返回：4F  芯片空闲\r\n"));
    core::LogSearch search(store, QStringLiteral("芯片空闲"), false, {0, 0});
    EXPECT_EQ(search.step(0), Outcome::Searching);
    int steps = 1;
    while (search.step(0) == Outcome::Searching)
        ++steps;
    EXPECT_EQ(search.outcome(), Outcome::Found);
    EXPECT_EQ(search.matchStart(), (Position{200'000, 13}));
    EXPECT_GE(steps, 200'000 / 64);
    // The same search in one step with time enough.
    core::LogSearch whole(store, QStringLiteral("芯片空闲"), false, {0, 0});
    EXPECT_EQ(whole.step(60'000), Outcome::Found);
}

} // namespace
