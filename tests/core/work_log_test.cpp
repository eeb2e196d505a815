// The work log on its own: its text, the box that shows it, the record of a frame, the journal
// and the export.

#include "core/work_log.h"
#include "log/log_journal.h"
#include "support/hex_text.h"
#include "support/memory_views.h"
#include "text/gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives a WorkLog against an in-memory box and a temporary folder, then compares the log's own
// text, the text in the box and the bytes on disk. Tests build their own Log, so no lines carry
// over between them. The log is handed the box and the folder's path, so both are declared before
// it and outlive it. Exported text is read back through logFile() and compared as GBK bytes, while
// the journal is read through LogJournal.
struct Log {
    QTemporaryDir dir;
    view::MemoryLogBox box;
    core::WorkLog log{box, dir.path(), dir.path()};

    QByteArray logFile() const
    {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("LOG.txt")));
        // A file that cannot be opened reads as empty, so a comparison with expected content fails
        // without a separate check.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST(WorkLogPiece, LinesEndInCrLfAndTheBoxShowsTheSameText)
{
    Log l;
    l.log.appendLine(QStringLiteral("<---- 返回：41  接收成功"));
    l.log.appendLine(QStringLiteral("操作失败请先联接"), false);
    EXPECT_EQ(l.log.text(), QStringLiteral("<---- 返回：41  接收成功\r\n操作失败请先联接\r\n"));
    EXPECT_EQ(l.box.text(), l.log.text());
    EXPECT_EQ(l.box.caretMoves, 1); // the second line leaves the caret where it is
}

TEST(WorkLogPiece, FrameRecords)
{
    struct Case {
        const char* name;
        const char* frame;
        // The first line reports this number as given, while the second shows no more bytes than
        // the buffer holds: count 3 with the buffer FD 00 still says 3 but lists two bytes.
        int count;
        bool prefix;
        QString expected;
    };
    const Case cases[] = {
        {"stop", "FD 00 01 02", 4, false, QStringLiteral("发出一帧，字节数 4\r\n----> FD 00 01 02 \r\n")},
        {"with the prefix", "FD 00 01 02", 4, true,
         QStringLiteral("发出一帧，字节数 4\r\n----> 0xFD 0x00 0x01 0x02 \r\n")},
        {"a count below the buffer shows that many bytes", "FD 00 01 02 00 00", 4, false,
         QStringLiteral("发出一帧，字节数 4\r\n----> FD 00 01 02 \r\n")},
        {"a count above the buffer shows what there is", "FD 00", 3, false,
         QStringLiteral("发出一帧，字节数 3\r\n----> FD 00 \r\n")},
    };
    for (const Case& c : cases) {
        Log l;
        l.log.setHexPrefix(c.prefix);
        l.log.recordFrame(support::fromHex(c.frame), c.count);
        EXPECT_EQ(l.log.text(), c.expected) << c.name;
        EXPECT_EQ(l.box.text(), c.expected) << c.name;
        // The two lines of a frame form one record, so the caret moves once, not once per line.
        EXPECT_EQ(l.box.caretMoves, 1) << c.name;
    }
}

TEST(WorkLogPiece, ClearingEmptiesTextBoxAndJournal)
{
    Log l;
    EXPECT_EQ(l.log.openJournal(), QString()); // a fresh folder: nothing to tell
    l.log.appendLine(QStringLiteral("一"));
    l.log.clear();
    // A line after the clearing tells a journal that was emptied and is still in use from one that
    // merely stopped.
    l.log.appendLine(QStringLiteral("二"));
    EXPECT_EQ(l.log.text(), QStringLiteral("二\r\n"));
    EXPECT_EQ(l.box.text(), QStringLiteral("二\r\n"));
    // What a killed console would leave: only the line after the clearing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The journal is polled for up to five seconds, so it need not be on disk when
            // appendLine returns. The whole content is compared, so a leftover of the first line
            // would fail.
            return core::LogJournal::logBytes(core::LogJournal::journalPath(l.dir.path())) ==
                   text::toGbk(QStringLiteral("二\r\n"));
        },
        5000));
}

TEST(WorkLogPiece, ExportsOnceAndEndsTheJournal)
{
    Log l;
    l.log.openJournal();
    l.log.appendLine(QStringLiteral("A"));
    const core::ExportResult first = l.log.exportOnce();
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.writtenTo, QDir(l.dir.path()).filePath(QStringLiteral("LOG.txt")));
    EXPECT_FALSE(QFile::exists(core::LogJournal::journalPath(l.dir.path())));

    l.log.appendLine(QStringLiteral("B"));
    // A second export still reports success but leaves the file alone: B is missing below. The
    // file is the heading line, the log text "A\r\n" and one more line break.
    EXPECT_TRUE(l.log.exportOnce().ok);
    EXPECT_EQ(l.logFile(), text::toGbk(QStringLiteral("导出数据\r\nA\r\n\r\n")));
}

// A log of many chunks goes out from the store a chunk at a time: the block in LOG.txt, and the
// mark noted before it, are those of the whole text converted at once, also when LOG.txt refuses
// it and the block is written again, from its start, to the fallback folder.
TEST(WorkLogPiece, ALogOfManyChunksIsExportedAsItsWholeTextInCodePage936)
{
    core::LogStore store;
    QString text;
    const QString lines[] = {
        QStringLiteral("发出一帧，字节数 9\r\n----> FD 00 07 01 01 C4 E3 BA C3 \r\n"),
        QStringLiteral("<---- 返回：41  接收成功\r\n"),
        QStringLiteral("€ 和 \U0001F600 与 \u0301 不在代码页936中\r\n"),
        QString(70000, QChar(0x4E00)) + QStringLiteral("\r\n"), // a line longer than a chunk
    };
    for (int i = 0; text.size() < 2'000'000; ++i) {
        const QString& line = i % 97 == 96 ? lines[3] : lines[i % 3];
        store.append(line);
        text += line;
    }
    ASSERT_GT(store.chunkCount(), 40);
    const QByteArray whole = core::exportBlock(text);
    ASSERT_GT(whole.size(), 3 << 20); // beyond both ends the fingerprint reads
    const core::BlockReader wholeRead = [&](qint64 offset, qint64 length) {
        return whole.mid(offset, length);
    };

    struct Case {
        const char* name;
        bool logRefused;
    };
    for (const Case c : {Case{"LOG.txt", false}, Case{"the fallback folder", true}}) {
        QTemporaryDir dir;
        const QString logPath = QDir(dir.path()).filePath(QStringLiteral("LOG.txt"));
        if (c.logRefused)
            ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("LOG.txt")));
        const QString fallback = QDir(dir.path()).filePath(QStringLiteral("fallback"));
        core::BlockMark mark;
        const core::ExportResult result =
            core::exportLogBlock(store, dir.path(), fallback, [&](const core::BlockMark& m) { mark = m; });
        ASSERT_FALSE(result.writtenTo.isEmpty()) << c.name;
        EXPECT_EQ(result.writtenTo.startsWith(fallback), c.logRefused) << c.name;
        QFile written(result.writtenTo);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_TRUE(written.readAll() == whole) << c.name;
        if (!c.logRefused) {
            EXPECT_EQ(mark.logLength, 0);
            EXPECT_EQ(mark.blockLength, whole.size());
            EXPECT_EQ(mark.fingerprint, core::blockFingerprint(whole.size(), wholeRead));
        }
    }
}

TEST(WorkLogPiece, AReplyIsWrittenBehindTheLogsHexPrefixAtTheTimeItArrived)
{
    Log l;
    const QDateTime now(QDate(2026, 12, 24), QTime(21, 5, 7, 42));
    l.log.setClock([&] { return now; });
    l.log.setTimeStamps(true);
    // The two bytes 41 and 4F arrive as one burst and come back as two replies, each recorded
    // separately.
    const QList<serial::ReplyLine> replies = serial::interpretBurst("AO", QString());
    ASSERT_EQ(replies.size(), 2);
    // The stamp comes from the time passed in, not from the log's clock: 42 ms less 5 gives .037.
    l.log.recordReply(replies[0], now.addMSecs(-5)); // read a moment before it is written
    // The prefix applies from here on; the reply already written keeps its plain 41.
    l.log.setHexPrefix(true);
    l.log.recordReply(replies[1], now);
    const QString expected = QStringLiteral("[2026-12-24 21:05:07.037] <---- 返回：41  接收成功\r\n"
                                            "[2026-12-24 21:05:07.042] <---- 返回：0x4F  芯片空闲\r\n");
    EXPECT_EQ(l.log.text(), expected);
    EXPECT_EQ(l.box.text(), expected);
}

TEST(WorkLogPiece, TimeStampsStartEachRecordAndNeverGoBack)
{
    Log l;
    QDateTime now(QDate(2026, 12, 24), QTime(21, 5, 7, 42));
    // The clock reads the variable by reference, so each assignment to it below moves the log's
    // time.
    l.log.setClock([&] { return now; });
    l.log.appendLine(QStringLiteral("before")); // off until ticked
    l.log.setTimeStamps(true);
    // One stamp covers the whole record, so the line with the bytes has none.
    l.log.recordFrame(support::fromHex("FD 00 01 02"), 4);
    // 7.042 s plus 1.003 s gives the 08.045 of the next stamp.
    now = now.addMSecs(1003);
    l.log.appendLine(QStringLiteral("<---- 返回：41  接收成功"));
    now = now.addSecs(-3600); // the clock set back an hour
    // The clock now reads 20:05:08.045, earlier than the last stamp, so that stamp is repeated.
    l.log.appendLine(QStringLiteral("<---- 返回：4F  芯片空闲"));
    // Two hours on from 20:05:08.045 is 22:05:08.045, past the last stamp, so the clock's own time
    // is used again.
    now = now.addSecs(7200);
    l.log.appendLine(QStringLiteral("later"));
    l.log.setTimeStamps(false);
    l.log.appendLine(QStringLiteral("after"));
    const QString expected = QStringLiteral("before\r\n"
                                            "[2026-12-24 21:05:07.042] 发出一帧，字节数 4\r\n"
                                            "----> FD 00 01 02 \r\n"
                                            "[2026-12-24 21:05:08.045] <---- 返回：41  接收成功\r\n"
                                            "[2026-12-24 21:05:08.045] <---- 返回：4F  芯片空闲\r\n"
                                            "[2026-12-24 22:05:08.045] later\r\n"
                                            "after\r\n");
    EXPECT_EQ(l.log.text(), expected);
    EXPECT_EQ(l.box.text(), expected);
    EXPECT_TRUE(l.log.exportOnce().ok);
    EXPECT_EQ(l.logFile(), text::toGbk(QStringLiteral("导出数据\r\n") + expected + QStringLiteral("\r\n")));
}

// The export's block line follows 显示时间 at the close: ticked, it carries the date and time of
// the export, with the journal or without; cleared, it is the plain "导出数据" whatever the log
// holds. Every reader takes both as the start of a block.
TEST(WorkLogPiece, TheBlockLineCarriesTheExportsTimeWhenTimesAreShownAtTheClose)
{
    struct Case {
        const char* name;
        bool journal;
        bool shownAtClose;
        QString line;
    };
    const Case cases[] = {
        {"shown, journal", true, true, QStringLiteral("导出数据 2026-12-31 17:14:05")},
        {"shown, no journal", false, true, QStringLiteral("导出数据 2026-12-31 17:14:05")},
        {"cleared before the close", true, false, QStringLiteral("导出数据")},
    };
    for (const Case& c : cases) {
        Log l;
        QDateTime now(QDate(2026, 12, 31), QTime(17, 14, 1, 250));
        l.log.setClock([&] { return now; });
        if (c.journal)
            EXPECT_TRUE(l.log.openJournal().isEmpty()) << c.name;
        l.log.setTimeStamps(true);
        l.log.recordFrame(support::fromHex("FD 00 01 02"), 4);
        now = now.addMSecs(4000);
        l.log.setTimeStamps(c.shownAtClose);
        const QString text = l.log.text();
        EXPECT_TRUE(l.log.exportOnce().ok) << c.name;
        EXPECT_EQ(l.logFile(), text::toGbk(c.line + QStringLiteral("\r\n") + text + QStringLiteral("\r\n")))
            << c.name;
        EXPECT_FALSE(QFile::exists(core::LogJournal::journalPath(l.dir.path()))) << c.name;
    }
}

} // namespace
