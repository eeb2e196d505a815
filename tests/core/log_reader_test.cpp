// LOG.txt read back: what the writers of the export, the frame record and the reply lines
// write is read as it was meant, in code page 936 and in UTF-8; what they never write is named
// by its line and never guessed at.

#include "core/work_log.h"
#include "log/frame_record.h"
#include "log/log_export.h"
#include "log/log_reader.h"
#include "log/recorded_session.h"
#include "serial/reply_interpreter.h"
#include "support/hex_text.h"
#include "support/memory_views.h"
#include "text/gbk.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using core::LoggedFrame;
using core::LoggedReply;

// The work log's lines of one burst, as the console writes them.
QString replyLines(QByteArrayView burst, const QString& prefix = QString())
{
    QString out;
    // A burst may give several lines: "AO" becomes one line for A and one for O, each with its own
    // line end.
    for (const serial::ReplyLine& line : serial::interpretBurst(burst, prefix))
        out += line.line + QStringLiteral("\r\n");
    return out;
}

// The count written is the size of the bytes themselves, so a record made here is consistent.
// Damaged records are spelled out by hand in their test.
QString record(const char* hex, const QString& prefix = QString())
{
    const QByteArray bytes = support::fromHex(hex);
    return core::sentFrameRecord(bytes, int(bytes.size()), prefix);
}

// The codes are the reply bytes as characters: 0x41 is 'A' and 0x4F is 'O'.
const LoggedReply kAccepted{0x41, QStringLiteral("接收成功")};
const LoggedReply kIdle{0x4F, QStringLiteral("芯片空闲")};

TEST(LogReader, ReadsWhatTheWritersWriteInBothEncodings)
{
    // Four frames: one answered twice, one written with the 0x prefix, one answered by a version
    // text and one without a reply. The line about the lost device stands between records and must
    // not harm either neighbour.
    const QString log1 = record("FD 00 06 01 01 C4 E3 BA C3") + replyLines("AO") +
                         QStringLiteral("串口设备已断开：COM1（/dev/pts/9），串口已关闭：x\r\n") +
                         record("FD 00 01 02", QStringLiteral("0x")) + replyLines("A", QStringLiteral("0x")) +
                         record("FD 00 01 58") + replyLines("SV1.0") + record("FD 00 01 22");
    // The block opens with a reply that has no frame before it. It must go neither to the last
    // frame of block one, whose replies stay empty, nor to the frame that follows.
    const QString log2 = QStringLiteral("<-0x41  接收成功\r\n") + record("FD 00 01 21") + replyLines("AN");
    const QByteArray gbk = core::exportBlock(log1) + core::exportBlock(log2);
    // This variant differs in three ways at once: a byte-order mark, UTF-8 text and line ends of
    // LF alone.
    QString utf8Text = QString::fromUtf8("\xEF\xBB\xBF") + text::fromGbk(gbk);
    utf8Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // As an editor may also save it: line ends of CR alone; UTF-16 with its byte-order mark.
    // Both were read as one line each, "no frame record".
    QByteArray crOnly = gbk;
    crOnly.replace("\r\n", "\r");
    const QString whole = text::fromGbk(gbk);
    QByteArray utf16le("\xFF\xFE"), utf16be("\xFE\xFF");
    for (const QChar c : whole) {
        // The low byte goes first here and the high byte first in the next line, matching the
        // marks FF FE and FE FF put in front.
        utf16le += char(c.unicode() & 0xFF), utf16le += char(c.unicode() >> 8);
        utf16be += char(c.unicode() >> 8), utf16be += char(c.unicode() & 0xFF);
    }

    for (const QByteArray& file : {gbk, utf8Text.toUtf8(), crOnly, utf16le, utf16be}) {
        const QList<LoggedFrame> frames = core::readLog(file);
        ASSERT_EQ(frames.size(), 5);
        EXPECT_EQ(frames[0].bytes, support::fromHex("FD 00 06 01 01 C4 E3 BA C3"));
        EXPECT_EQ(frames[0].replies, (QList<LoggedReply>{kAccepted, kIdle}));
        EXPECT_EQ(frames[0].line, 2);
        EXPECT_EQ(frames[1].bytes, support::fromHex("FD 00 01 02"));
        EXPECT_EQ(frames[1].replies, QList<LoggedReply>{kAccepted});
        // A version reply is kept under the code of its first letter, 'S' or 0x53, with the whole
        // text behind it.
        EXPECT_EQ(frames[2].replies, (QList<LoggedReply>{{0x53, QStringLiteral("软件版本号：SV1.0")}}));
        EXPECT_TRUE(frames[3].replies.isEmpty());
        EXPECT_EQ(frames[4].bytes, support::fromHex("FD 00 01 21"));
        EXPECT_EQ(frames[4].replies, (QList<LoggedReply>{kAccepted, {0x4E, QStringLiteral("芯片正在播音")}}));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ((std::pair{frames[i].block, frames[i].record}), (std::pair{1, i + 1}));
        // Records are numbered within their block, so the count starts again at 1 in block two.
        EXPECT_EQ((std::pair{frames[4].block, frames[4].record}), (std::pair{2, 1}));
        for (const LoggedFrame& f : frames)
            EXPECT_FALSE(f.damaged()) << f.line << ": " << f.damage.toStdString();
    }
}

TEST(LogReader, TimestampsAtTheStartOfRecordsAreReadAndKept)
{
    const QString log =
        QStringLiteral("[2026-12-24 21:00:00.250] 发出一帧，字节数 4\r\n----> FD 00 01 21 \r\n"
                       "[2026-12-24 21:00:00.262] <---- 返回：41  接收成功\r\n"
                       "[2026-12-24 21:00:01.000] 发出一帧，字节数 4\r\n----> FD 00 01 02 \r\n");
    const QList<LoggedFrame> frames = core::readLog(core::exportBlock(log));
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].replies, QList<LoggedReply>{kAccepted});
    const qint64 expected = QDateTime::fromString(QStringLiteral("2026-12-24 21:00:00.250"),
                                                  QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                .toMSecsSinceEpoch();
    EXPECT_EQ(frames[0].timeMs, expected);
    // From 21:00:00.250 to 21:00:01.000 is 750 ms. The reply stamped .262 in between must not move
    // the time of its frame.
    EXPECT_EQ(frames[1].timeMs - frames[0].timeMs, 750);
    // -1 stands for a record without a time, so it cannot be mistaken for a real one.
    EXPECT_EQ(core::readLog(core::exportBlock(record("FD 00 01 02")))[0].timeMs, -1);

    // Only the exact form is a time.
    for (const char* notTime : {"[2026-12-24 21:00:00.25] ", "[2026-12-24 21:00:00.250]",
                                "[2026-13-24 21:00:00.250] ", "[abcd-12-24 21:00:00.250] "})
        EXPECT_FALSE(core::readTimestamp(QString::fromLatin1(notTime) + QStringLiteral("x"))) << notTime;
}

TEST(LogReader, TheWorkLogsOwnTimestampsReadBack)
{
    QTemporaryDir dir;
    view::MemoryLogBox box;
    core::WorkLog log(box, dir.path(), dir.path());
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'798'000'000'123);
    // The clock reads the local variable by reference, so moving "now" below changes the stamp of
    // whatever is logged next.
    log.setClock([&] { return now; });
    log.setTimeStamps(true);
    log.recordFrame(support::fromHex("FD 00 01 21"), 4);
    // The replies are stamped 7 ms after the frame. The frame must still read back with ...123,
    // its own time, and not ...130.
    now = now.addMSecs(7);
    for (const serial::ReplyLine& line : serial::interpretBurst("AO", QString()))
        log.appendLine(line.line);
    const QList<LoggedFrame> frames = core::readLog(core::exportBlock(log.text()));
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].timeMs, 1'798'000'000'123);
    EXPECT_EQ(frames[0].bytes, support::fromHex("FD 00 01 21"));
    EXPECT_EQ(frames[0].replies, (QList<LoggedReply>{kAccepted, kIdle}));
}

// The timed record's notes, as the work log writes them, read into their frames: the reason of a
// frame that never reached the line, and the 无应答 that names a frame by its time after later
// records (the oldest one of that time first); a dated block line begins a block as the plain
// one does and gives its date. Read whole and line by line alike, every frame given out once.
TEST(LogReader, TheTimedRecordsNotesAndTheBlocksDateAreRead)
{
    QTemporaryDir dir;
    view::MemoryLogBox box;
    core::WorkLog log(box, dir.path(), dir.path());
    QDateTime now(QDate(2026, 12, 31), QTime(17, 14, 1, 250));
    log.setClock([&] { return now; });
    log.setTimeStamps(true);
    log.recordFrame(support::fromHex("FD 00 01 21"), 4); // A, unanswered
    // The line is kept because the note for A is written only after B and C have been logged, when
    // lastFrameLine() no longer points to A.
    const qint64 lineA = log.lastFrameLine();
    log.recordFrame(support::fromHex("FD 00 01 21"), 4); // B, the same time, answered
    const qint64 lineB = log.lastFrameLine();
    log.appendLine(replyLines("A").trimmed());
    now = now.addMSecs(300);
    log.recordFrame(support::fromHex("FD 00 01 02"), 4); // C, never sent
    log.recordNotSent(QStringLiteral("本帧未发出：串口未打开（COM2 无对应设备）"));
    now = now.addMSecs(800);
    // The note lands behind C's record, so its place in the text does not tell whose it is. The
    // reader has to go by the time 01.250 that it names, which A and B share.
    log.recordUnanswered(lineA);
    log.recordFrame(support::fromHex("FD 00 01 22"), 4); // D, unanswered at the end
    const qint64 lineD = log.lastFrameLine();
    now = now.addMSecs(1000);
    log.recordUnanswered(lineD);
    log.recordUnanswered(lineB + 1000); // no record there: nothing
    const QString timed = log.text();
    EXPECT_EQ(timed.count(QStringLiteral("（无应答：2026-12-31 17:14:01.250）")), 1) << timed.toStdString();
    EXPECT_TRUE(timed.contains(QStringLiteral("] （本帧未发出：串口未打开（COM2 无对应设备））\r\n")));

    // The first block holds an untimed frame and a note with the very time of A and B. It must
    // mark nothing, neither its neighbour nor a frame of the later block.
    const QByteArray file =
        core::exportBlock(record("FD 00 01 21") + QStringLiteral("（无应答：2026-12-31 17:14:01.250）\r\n")) +
        core::exportBlock(timed, core::exportBlockLine(now));
    core::LogReader lines;
    for (const QByteArray& line : file.split('\n')) {
        lines.add(line);
        // The line end is handed over apart from its line, so the reader must hold an unfinished
        // line from one add() to the next.
        lines.add("\n");
    }
    lines.finish();
    {
        const QList<LoggedFrame> frames = lines.takeFrames();
        // The order is the untimed frame of block one, then A, B, C and D, so index 1 is A and
        // index 4 is D.
        ASSERT_EQ(frames.size(), 5);
        EXPECT_FALSE(frames[0].unanswered) << "an untimed record is named by no time";
        EXPECT_EQ(frames[1].block, 2);
        EXPECT_TRUE(frames[1].unanswered);
        EXPECT_FALSE(frames[2].unanswered);
        EXPECT_EQ(frames[2].replies, QList<LoggedReply>{kAccepted});
        EXPECT_EQ(frames[3].notSent, QStringLiteral("本帧未发出：串口未打开（COM2 无对应设备）"));
        EXPECT_FALSE(frames[3].unanswered);
        EXPECT_EQ(frames[3].lastLine, frames[3].line + 2) << "the note is the record's last line";
        EXPECT_TRUE(frames[4].unanswered);
        EXPECT_TRUE(frames[4].notSent.isEmpty());
        for (const LoggedFrame& f : frames)
            EXPECT_FALSE(f.damaged()) << f.line;
        EXPECT_EQ(lines.blocks(), 2);
        // Block one has a plain block line and therefore no entry. The clock has moved from 01.250
        // by 300, 800 and 1000 ms to 03.350, and the block line gives whole seconds.
        EXPECT_EQ(lines.exportTimes(), (QMap<int, QString>{{2, QStringLiteral("2026-12-31 17:14:03")}}));
    }
    // The same file read in one go must settle the notes in the same way as the reading line by
    // line.
    const QList<LoggedFrame> whole = core::readLog(file);
    ASSERT_EQ(whole.size(), 5);
    EXPECT_TRUE(whole[1].unanswered && !whole[2].unanswered && whole[4].unanswered);

    // A frame has one note at most: a 本帧未发出 that follows a frame already noted unanswered
    // (a damaged or edited file) leaves the first note alone.
    {
        core::WorkLog clash(box, dir.path(), dir.path());
        clash.setClock([&] { return now; });
        clash.setTimeStamps(true);
        clash.recordFrame(support::fromHex("FD 00 01 21"), 4);
        clash.recordUnanswered(clash.lastFrameLine());
        clash.recordNotSent(QStringLiteral("本帧未发出：串口未打开（COM2 无对应设备）"));
        const QList<LoggedFrame> one = core::readLog(core::exportBlock(clash.text()));
        ASSERT_EQ(one.size(), 1) << clash.text().toStdString();
        EXPECT_TRUE(one[0].unanswered);
        EXPECT_TRUE(one[0].notSent.isEmpty());
    }

    // Only the exact forms.
    for (const char* notBlock : {"导出数据 2026-12-31", "导出数据2026-12-31 17:14:05",
                                 "导出数据 2026-12-31 17:14:05.123", "[2026-12-31 17:14:05.123] 导出数据"})
        EXPECT_FALSE(core::readExportBlockLine(QString::fromUtf8(notBlock))) << notBlock;
    // A plain block line gives an empty string, which is a value; a line that begins no block
    // gives no value at all. Callers must not take the two for the same. Spaces around the words
    // do no harm.
    EXPECT_EQ(core::readExportBlockLine(QStringLiteral(" 导出数据 ")), QString());
    // In turn these lack the milliseconds, the closing bracket and the opening bracket.
    for (const char* notNote : {"（无应答：2026-12-31 17:14:05）", "（无应答：2026-12-31 17:14:05.123",
                                "无应答：2026-12-31 17:14:05.123）"})
        EXPECT_FALSE(core::readUnansweredLine(QString::fromUtf8(notNote))) << notNote;
    // The brackets alone do not make the note: the text inside has to say that the frame was not
    // sent.
    EXPECT_FALSE(core::readNotSentLine(QStringLiteral("（串口未打开）")));
}

// 打开记录… of a timed record: the dated block line begins a block, and a frame the closed port
// never took is shown as the console showed it then (unanswered at once, the chip's state
// unknown), the notes read as no reply of any frame.
TEST(RecordedSession, TheTimedRecordsLinesAreReadAsTheConsoleWroteThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LOG.txt"));
    // Two frames, each with a note in place of a reply: the first was sent and not answered, the
    // second never left. The lines are written out by hand, so the test does not depend on what
    // the work log writes.
    const QString block2 =
        QStringLiteral("[2026-12-31 10:00:00.000] 发出一帧，字节数 4\r\n----> FD 00 01 21 \r\n"
                       "[2026-12-31 10:00:01.010] （无应答：2026-12-31 10:00:00.000）\r\n"
                       "[2026-12-31 10:00:02.000] 发出一帧，字节数 4\r\n----> FD 00 01 02 \r\n"
                       "[2026-12-31 10:00:02.000] （本帧未发出：串口未打开（COM2 无对应设备））\r\n");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(core::exportBlock(record("FD 00 01 22")) +
               core::exportBlock(block2, QStringLiteral("导出数据 2026-12-31 10:00:03")));
    file.close();
    QString error;
    const std::optional<core::RecordedSession> read = core::readRecordedSession(path, 0, &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(read->blocks, 2);
    // With 0 given, the later of the two blocks is read, while blocks still tells how many the
    // file holds.
    EXPECT_EQ(read->block, 2);
    EXPECT_EQ(read->damaged, 0);
    ASSERT_EQ(read->record.size(), 2);
    EXPECT_EQ(read->record.frame(0).verdict, session::Verdict::Unanswered);
    EXPECT_EQ(read->record.frame(1).verdict, session::Verdict::Unanswered);
    EXPECT_EQ(read->record.state(), session::ChipState::Unknown) << "not a silent chip: a closed port";
    // The record spans three lines, those of the count, the bytes and the note, so its last line
    // is its first plus 2.
    EXPECT_EQ(read->lines[1].last, read->lines[1].first + 2);
}

// A damaged record still yields a frame, with its place and the reason but without bytes, and the
// reading goes on to the next record.
TEST(LogReader, DamagedRecordsAreNamedByTheirLineAndKeepTheirReplies)
{
    struct Case {
        const char* name;
        QString lines; // after "导出数据" (line 1); the damaged record is on line 2
        // Where the fault is, not where the record begins: 2 for a bad count or a missing byte
        // line, 3 for a bad byte line, 4 for the reply line after it.
        int damageLine;
        const char* says;
    };
    // Bytes are named counting from 1. In "FD 00 1 02" the third is short, so it is byte 3; in
    // "FD0001 02" the first is not followed by a space, so it is byte 1; a double space leaves
    // byte 2 empty.
    const Case cases[] = {
        {"a count that differs from the bytes",
         QStringLiteral("发出一帧，字节数 5\r\n----> FD 00 01 02 \r\n"), 3,
         "counts 5 bytes, its byte line holds 4"},
        {"a count that is no number", QStringLiteral("发出一帧，字节数 4x\r\n----> FD 00 01 02 \r\n"), 2,
         "is not a number"},
        {"a count that holds a placeholder",
         QStringLiteral("发出一帧，字节数 65538%2\r\n----> FD 00 01 02 \r\n"), 2,
         "\"65538%2\" is not a number from 1 to 65538"},
        {"a count of nothing", QStringLiteral("发出一帧，字节数 0\r\n----> \r\n"), 2, "is not a number"},
        {"the byte line missing", QStringLiteral("发出一帧，字节数 4\r\n<---- 返回：41  接收成功\r\n"), 2,
         "byte line of the record is missing"},
        {"one digit", QStringLiteral("发出一帧，字节数 4\r\n----> FD 00 1 02 \r\n"), 3, "byte 3"},
        {"no separator", QStringLiteral("发出一帧，字节数 4\r\n----> FD0001 02 \r\n"), 3, "byte 1"},
        {"two spaces", QStringLiteral("发出一帧，字节数 4\r\n----> FD  00 01 02 \r\n"), 3, "byte 2"},
        {"not hex", QStringLiteral("发出一帧，字节数 4\r\n----> FD 00 01 0G \r\n"), 3, "byte 4"},
        {"a reply line no reply writes",
         QStringLiteral("发出一帧，字节数 4\r\n----> FD 00 01 02 \r\n<---- 返回：41  接收\r\n"), 4,
         "reply line"},
    };
    for (const Case& c : cases) {
        // A good record follows, with a reply of its own.
        const QString log = c.lines + (c.lines.endsWith(u'\n') ? QString() : QStringLiteral("\r\n")) +
                            QStringLiteral("<---- 返回：45  接收失败\r\n") + record("FD 00 01 21") +
                            replyLines("A");
        const QList<LoggedFrame> frames = core::readLog(core::exportBlock(log));
        // Two frames, neither more nor fewer: the fault neither hides the good record nor splits
        // the bad one in two.
        ASSERT_EQ(frames.size(), 2) << c.name;
        EXPECT_TRUE(frames[0].damaged()) << c.name;
        // No part of the bytes is handed out, so a damaged frame cannot be taken for a shorter
        // good one.
        EXPECT_TRUE(frames[0].bytes.isEmpty()) << c.name;
        EXPECT_EQ(frames[0].line, 2) << c.name;
        EXPECT_EQ(frames[0].damageLine, c.damageLine) << c.name;
        EXPECT_TRUE(frames[0].damage.contains(QString::fromUtf8(c.says)))
            << c.name << ": " << frames[0].damage.toStdString();
        EXPECT_FALSE(frames[1].damaged()) << c.name << ": " << frames[1].damage.toStdString();
        EXPECT_EQ(frames[1].bytes, support::fromHex("FD 00 01 21")) << c.name;
        // The 45 reply written before this record belongs to the damaged one and must not slip
        // into this list.
        EXPECT_EQ(frames[1].replies, QList<LoggedReply>{kAccepted}) << c.name;
        // The damaged record keeps its number, so the good one is the second and not the first.
        EXPECT_EQ(frames[1].record, 2) << c.name;
    }
}

TEST(LogReader, EditedByteLinesThatStillSayTheSameBytesAreRead)
{
    // The forms differ by the missing space at the end, by lower case and by a 0x before each
    // byte; the bytes they give are equal.
    for (const char* line : {"----> FD 00 01 02", "----> fd 00 01 02 ", "----> 0xFD 0x00 0x01 0x02"}) {
        const QList<LoggedFrame> frames = core::readLog(
            core::exportBlock(QStringLiteral("发出一帧，字节数 4\r\n") + QString::fromLatin1(line)));
        ASSERT_EQ(frames.size(), 1) << line;
        EXPECT_EQ(frames[0].bytes, support::fromHex("FD 00 01 02")) << line << frames[0].damage.toStdString();
    }
}

TEST(LogReader, ReadInAnyPiecesTheFileGivesTheSameFrames)
{
    // The second block is empty. It adds no frame but still counts, hence blocks() of 2 at the
    // end.
    const QByteArray file = core::exportBlock(record("FD 00 06 01 01 C4 E3 BA C3") + replyLines("AO") +
                                              record("FD 00 01 58") + replyLines("SV1.0")) +
                            core::exportBlock(QString());
    const QList<LoggedFrame> whole = core::readLog(file);
    ASSERT_EQ(whole.size(), 2);
    QByteArray crOnly = file;
    crOnly.replace("\r\n", "\r");
    QByteArray utf16("\xFF\xFE");
    for (const QChar c : text::fromGbk(file))
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    for (const QByteArray& given : {file, crOnly, utf16}) {
        core::LogReader reader;
        // Single bytes cut through everything longer: GBK characters of two bytes, UTF-16 units,
        // the byte-order mark and the pair CR LF. The reader has to carry each over to the next
        // call.
        for (char c : given)
            reader.add(QByteArrayView(&c, 1));
        reader.finish();
        const QList<LoggedFrame> bytewise = reader.takeFrames();
        ASSERT_EQ(bytewise.size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(bytewise[i].bytes, whole[i].bytes);
            EXPECT_EQ(bytewise[i].replies, whole[i].replies);
            // The line numbers agree too, so a CR and LF that arrive in separate calls count as
            // one line end.
            EXPECT_EQ(bytewise[i].line, whole[i].line);
        }
        EXPECT_EQ(reader.blocks(), 2);
    }
}

// The limit works in two ways: an overlong line that belongs to no record is skipped without a
// trace, while one in the place of a byte line spoils its record.
TEST(LogReader, AnOverlongLineIsPassedOverAndAnOverlongByteLineIsDamage)
{
    const QByteArray huge(core::LogReader::kMaxLineBytes + 10, 'A');
    core::LogReader reader;
    reader.add(core::exportBlockPrefix());
    reader.add(huge + "\r\n");
    reader.add(text::toGbk(QStringLiteral("发出一帧，字节数 4\r\n----> ")));
    // This line comes in three pieces, its start, the long middle and its end, so the length has
    // to be counted over the calls and not within one.
    reader.add(huge);
    reader.add(text::toGbk(QStringLiteral("\r\n") + record("FD 00 01 02")));
    reader.finish();
    const QList<LoggedFrame> frames = reader.takeFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].damageLine, 4);
    EXPECT_EQ(frames[1].bytes, support::fromHex("FD 00 01 02"));
}

TEST(LogReader, AFileWithoutBlockLinesHoldsItsRecordsInBlockOne)
{
    const QList<LoggedFrame> frames = core::readLog(text::toGbk(record("FD 00 01 02") + replyLines("A")));
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].block, 1);
    EXPECT_EQ(frames[0].replies, QList<LoggedReply>{kAccepted});
    // A reply with no frame before it makes no frame, even when it is all that the block holds.
    EXPECT_TRUE(
        core::readLog(text::toGbk(QStringLiteral("导出数据\r\n\r\n<---- 返回：41  接收成功\r\n"))).isEmpty());
    const QList<LoggedFrame> cut = core::readLog(text::toGbk(QStringLiteral("发出一帧，字节数 4")));
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut[0].damageLine, 1);
}

// A chip that flooded the line, or a stream of reply lines without end: a record keeps its
// first kMaxKeptReplies replies and counts the rest; the next record is read as ever.
TEST(LogReader, ARecordKeepsABoundedNumberOfRepliesAndCountsTheRest)
{
    constexpr qint64 kFlood = 100'000;
    core::LogReader reader;
    reader.add(core::exportBlockPrefix());
    reader.add(text::toGbk(record("FD 00 01 21") + replyLines("A")));
    const QByteArray accepted = text::toGbk(replyLines("A"));
    QByteArray many;
    for (int i = 0; i < 1000; ++i)
        many += accepted;
    // One reply was already added with the record, so i starts at 1. Ninety-nine rounds add 1000
    // and the last, at 99001, adds 999, which makes 100000 in all.
    for (qint64 i = 1; i < kFlood; i += 1000)
        reader.add(many.first(std::min<qint64>(kFlood - i, 1000) * accepted.size()));
    reader.add(text::toGbk(record("FD 00 01 02") + replyLines("O")));
    reader.finish();
    const QList<LoggedFrame> frames = reader.takeFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].replies.size(), core::LogReader::kMaxKeptReplies);
    EXPECT_EQ(frames[0].repliesNotKept, kFlood - core::LogReader::kMaxKeptReplies);
    // Leaving out replies is no damage: the frame and its bytes stay valid.
    EXPECT_FALSE(frames[0].damaged());
    EXPECT_EQ(frames[1].replies, QList<LoggedReply>{kIdle});
    EXPECT_EQ(frames[1].repliesNotKept, 0);
}

// What a reading keeps in all is bounded: past the bound nothing more is kept or read, and
// full() says so; the records of a block not kept take nothing of it.
TEST(LogReader, WhatAReadingKeepsIsBoundedWhateverTheFile)
{
    constexpr qint64 kBound = 1024 * 1024;
    // The length field 10 00 says 4096 bytes: the two bytes 01 01 and 4094 letters. With the three
    // bytes in front the frame is 4099 bytes long.
    const QByteArray frame = support::fromHex("FD 10 00 01 01") + QByteArray(0x1000 - 2, 'A');
    const QByteArray oneRecord = text::toGbk(core::sentFrameRecord(frame, int(frame.size()), QString()) +
                                             replyLines("A") + replyLines("O"));
    const auto read = [&](int blocks, std::optional<int> only) {
        auto reader = std::make_unique<core::LogReader>(kBound);
        // The choice of the block is made before the first byte is added, so nothing of another
        // block has yet been kept.
        if (only)
            reader->keepOnlyBlock(*only);
        qint64 kept = 0;
        for (int b = 0; b < blocks && !reader->full(); ++b) {
            reader->add(core::exportBlockPrefix());
            for (int i = 0; i < 100 && !reader->full(); ++i)
                reader->add(oneRecord);
            // The frames are taken out after each block and their sizes added up. The bound
            // therefore holds for the reading as a whole; taking frames out does not make room for
            // more.
            for (const LoggedFrame& f : reader->takeFrames()) {
                kept += f.bytes.size();
                EXPECT_TRUE(!only || f.block == *only);
            }
        }
        reader->finish();
        // The last record may be given out only after finish(), so the frames are taken once more.
        for (const LoggedFrame& f : reader->takeFrames())
            kept += f.bytes.size();
        return std::make_pair(std::move(reader), kept);
    };
    // 10 blocks of 100 records of 4 KB: 4 MB of frames, four times the bound.
    const auto [all, keptAll] = read(10, std::nullopt);
    EXPECT_TRUE(all->full());
    EXPECT_LE(keptAll, kBound);
    // The lower limit keeps the test from passing with a reader that stops almost at once.
    EXPECT_GT(keptAll, kBound / 2);
    // One block of them fits.
    const auto [one, keptOne] = read(10, 7);
    EXPECT_FALSE(one->full());
    // 100 frames of 4099 bytes are 409900, below the bound of 1048576. That only holds if the nine
    // other blocks cost nothing.
    EXPECT_EQ(keptOne, 100 * frame.size());
    // The blocks passed over are counted all the same, so the file is read to its end.
    EXPECT_EQ(one->blocks(), 10);
}

} // namespace
