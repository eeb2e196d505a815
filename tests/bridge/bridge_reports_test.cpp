/*
 * Cuts frames with bridge::cutFrame and compares the reports with bytes worked out by hand, then
 * with the frame itself. The first test runs a table of small frames and edge cases, whose
 * expected reports come from report(). The second takes longer frames, joins the payloads of their
 * reports and expects the original frame back. Both pass the index of the last byte, not a count.
 */
#include "bridge/bridge_reports.h"
#include "support/hex_text.h"

#include <gtest/gtest.h>

namespace {

using bridge::BridgeReport;
using bridge::ReportKind;

// A report as the bytes that matter; everything after them up to index 32 is zero.
BridgeReport report(ReportKind kind, const char* shown)
{
    QByteArray bytes = support::fromHex(shown);
    // This cuts as well as pads: more than kReportSize shown bytes would lose their tail here
    // without a word.
    bytes.resize(bridge::kReportSize, '\0');
    return BridgeReport{kind, bytes};
}

// 0x00, 0x01, ... so that every byte's place in the reports can be checked.
QByteArray counting(int n)
{
    QByteArray frame(n, '\0');
    // Values wrap after 0xFF, so byte 256 of the 517-byte frame is 0x00 again. Full reports start
    // 31 bytes apart, so no two of them hold the same run and a swapped pair would show.
    for (int i = 0; i < n; ++i)
        frame[i] = char(i);
    return frame;
}

struct HandWorkedCase {
    const char* name;
    QByteArray array;
    int frameLastIndex;
    QList<BridgeReport> expected;
};

TEST(BridgeReports, HandWorkedFrames)
{
    const QByteArray thirtyOne = counting(31);
    const QByteArray thirty = counting(30);
    // 30 bytes fit one last report, whose count byte is then 0x1E. One byte more fills a full
    // report, which has no count byte, and a last report with count 0 still follows.
    const QList<HandWorkedCase> cases = {
        {"stop frame",
         support::fromHex("FD 00 01 FF"),
         3,
         {report(ReportKind::Last, "00 BC 04 FD 00 01 FF")}},
        {"30 bytes: last report only",
         thirty,
         29,
         {report(ReportKind::Last, ("00 BC 1E " + thirty.toHex(' ')).constData())}},
        {"31 bytes: full report and an empty last report",
         thirtyOne,
         30,
         {report(ReportKind::Full, ("00 FC " + thirtyOne.toHex(' ')).constData()),
          report(ReportKind::Last, "00 BC 00")}},
        {"one typed byte", support::fromHex("FD"), 0, {report(ReportKind::Short, "00 FD")}},
        {"two typed bytes", support::fromHex("FD 00"), 1, {report(ReportKind::Short, "00 FD 00")}},
        {"three typed bytes", support::fromHex("FD 00 01"), 2, {report(ReportKind::Short, "00 FD 00 01")}},
        // A short report beginning with a marker would be misread by the board.
        {"typed bytes that look like a marker",
         support::fromHex("FC 01"),
         1,
         {report(ReportKind::Last, "00 BC 02 FC 01")}},
        // The dispatcher may hand over a larger buffer; only 0..FrameLastIndex travels.
        {"buffer longer than the frame",
         support::fromHex("FD 00 01 02 EE EE EE"),
         3,
         {report(ReportKind::Last, "00 BC 04 FD 00 01 02")}},
        {"index past the array",
         support::fromHex("FD 00 01 02"),
         40,
         {report(ReportKind::Last, "00 BC 04 FD 00 01 02")}},
        {"empty array", QByteArray(), 0, {}},
        {"negative index", support::fromHex("FD 00 01 02"), -1, {}},
    };
    for (const HandWorkedCase& c : cases)
        EXPECT_EQ(bridge::cutFrame(c.array, c.frameLastIndex), c.expected) << c.name;
}

struct LongCase {
    int n;
    int fullReports;
    int lastCount;
};

TEST(BridgeReports, LongFramesAreFullReportsAndOneLastReport)
{
    // A full report carries 31 bytes: 100 = 3 * 31 + 7 and 517 = 16 * 31 + 21, while 62 = 2 * 31
    // leaves a count of 0.
    for (const LongCase& c : {LongCase{62, 2, 0}, LongCase{100, 3, 7}, LongCase{517, 16, 21}}) {
        const QByteArray frame = counting(c.n);
        const QList<BridgeReport> reports = bridge::cutFrame(frame, c.n - 1);
        // A wrong number of reports ends the test here, since the indexing and back() below could
        // reach past the list.
        ASSERT_EQ(reports.size(), c.fullReports + 1) << c.n;
        QByteArray carried;
        for (int k = 0; k < c.fullReports; ++k) {
            EXPECT_EQ(reports[k].kind, ReportKind::Full);
            EXPECT_EQ(reports[k].bytes.size(), bridge::kReportSize);
            EXPECT_EQ(reports[k].bytes.first(2), support::fromHex("00 FC"));
            carried += reports[k].bytes.sliced(2);
        }
        const BridgeReport& last = reports.back();
        EXPECT_EQ(last.kind, ReportKind::Last);
        EXPECT_EQ(last.bytes.size(), bridge::kReportSize);
        // The length is given because the text starts with a zero byte, which would end a plain C
        // string at once.
        EXPECT_EQ(last.bytes.first(3), QByteArray::fromRawData("\x00\xBC", 2) + char(c.lastCount)) << c.n;
        carried += last.bytes.sliced(3, c.lastCount);
        EXPECT_EQ(last.bytes.sliced(3 + c.lastCount), QByteArray(30 - c.lastCount, '\0')) << c.n;
        EXPECT_EQ(carried, frame) << c.n;
    }
}

} // namespace
