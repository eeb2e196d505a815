#pragma once
// Reading LOG.txt back: the inverse of its writers, kept beside them so that the two can never
// disagree. A block begins with the line of exportBlockPrefix() (log/log_export.h); a sent
// frame is the two lines of sentFrameRecord() (log/frame_record.h); a serial reply is a line of
// serial::interpretBurst() (serial/reply_interpreter.h). A record may begin with the work log's
// time, "[yyyy-MM-dd HH:mm:ss.zzz] ". A block's line may carry the date and time of its export
// ("导出数据 2026-12-31 17:14:05", exportTimes()). The notes of a record with times
// (log/frame_record.h) are read into its frame: "（本帧未发出：…）" after it (notSent), and
// "（无应答：" with its time "）" (unanswered), which may come after later records: a frame with a
// time is given out only once no such note can come for it any more (kNoteWindowMs of the file's
// time later, its note read, or its block or the file ended). Every other line (port lines,
// bridge lines, the console's other lines) is no record and is passed over.
//
// The file is read as the console writes it (code page 936, CR LF) or as an editor saves it
// (UTF-8, LF, CR LF or CR, with or without a byte-order mark; UTF-16 with its byte-order mark,
// read as the same text in UTF-8), line by line: a line that is valid
// UTF-8 is read as UTF-8, any other as code page 936. That never mistakes one for the other
// where it matters: every record's words begin with a character whose first byte in code page
// 936 (发 B7, 返 B7, 导 B5) cannot begin a UTF-8 character.
//
// A frame record that does not read whole (a count that is no number or differs from the bytes
// on its line, a byte line missing or damaged, a reply line after it that no reply writes) is
// given as damaged, with the line at fault, and never guessed at. The replies that follow a
// damaged record stay with it, so that they are never taken for another frame's.
//
// What a reading keeps is bounded, whatever the file: a record keeps the first kMaxKeptReplies
// reply lines after it and counts the rest (a chip that flooded the line leaves 10⁵ of them),
// and all that the reading keeps — the frames given out and the one in hand, with their bytes
// and replies — is reckoned against kMaxKeptBytes: past it, nothing more is kept, the reading
// stops and full() says so.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace core {

struct LoggedReply {
    std::uint8_t code = 0;
    QString meaning; // as the line says it: "接收成功", "软件版本号：SV1.0"

    bool operator==(const LoggedReply&) const = default;
};

struct LoggedFrame {
    int block = 0;      // from 1; records before the first block line are in block 1
    int record = 0;     // from 1 within its block, damaged records counted
    qint64 line = 0;    // of "发出一帧，字节数 N", from 1
    QByteArray bytes;   // as recorded; empty when damaged
    qint64 timeMs = -1; // its time as milliseconds since the epoch (local time), -1 for none
    QList<LoggedReply>
        replies; // the serial reply lines after it, up to the next record (at most kMaxKeptReplies)
    QList<qint64> replyTimesMs; // the time of each kept reply's line, -1 for none
    qint64 repliesNotKept = 0;  // those after the first kMaxKeptReplies: counted, not kept
    // Where the record stands in the file: from its first line to its last (the byte line or the
    // last reply kept), by line number and as the file's bytes [offset, end) without the last
    // line's end; offset and end are -1 in a file read as UTF-16.
    qint64 lastLine = 0;
    qint64 offset = -1;
    qint64 end = -1;
    QString damage;        // why it cannot be sent; empty when it can
    qint64 damageLine = 0; // the line at fault
    // The record's notes: its answer did not come within its second ("（无应答：…）"); it never
    // reached the line, for this reason ("本帧未发出：串口未打开", from "（本帧未发出：…）").
    bool unanswered = false;
    QString notSent;

    bool damaged() const { return !damage.isEmpty(); }
};

// One line of the file (without its line end) as text: UTF-8 when it is valid UTF-8, else code
// page 936.
QString decodeLogLine(QByteArrayView bytes);

// The work log's time at the start of a record: "[yyyy-MM-dd HH:mm:ss.zzz] ".
inline constexpr qsizetype kTimestampChars = 26;
// The time of `line`'s timestamp (ms since the epoch, local time), or nullopt for none.
std::optional<qint64> readTimestamp(QStringView line);

// A serial reply line ("<---- 返回：" and the row of the reply table, with or without the hex
// prefix), or nullopt for a line that no reply writes.
std::optional<LoggedReply> readReplyLine(QStringView line);
// "（无应答：yyyy-MM-dd HH:mm:ss.zzz）" (without the line's own time): the time it names, as
// readTimestamp() gives it; nullopt for any other line.
std::optional<qint64> readUnansweredLine(QStringView line);
// "（本帧未发出：…）": the reason inside the brackets ("本帧未发出：串口未打开"); nullopt for any
// other line.
std::optional<QString> readNotSentLine(QStringView line);

class LogReader {
public:
    // No line is longer than a frame of 65538 bytes written with the prefix; a longer one (a
    // file without line breaks) is passed over without being kept.
    static constexpr qsizetype kMaxLineBytes = 400 * 1024;
    // A record keeps this many of its reply lines; a chip answers a frame with a few.
    static constexpr qsizetype kMaxKeptReplies = 256;
    // A frame's "（无应答：…）" comes a second after its last byte left the line, and a frame may
    // wait behind others on a slow line (65538 bytes take over two minutes at 4800 baud): one that
    // names a frame recorded longer ago than this, by the file's times, is not looked for.
    static constexpr qint64 kNoteWindowMs = 10 * 60 * 1000;
    // All that a reading keeps, reckoned in bytes of memory: 512 MiB.
    static constexpr qint64 kMaxKeptBytes = qint64(512) * 1024 * 1024;

    // maxKeptBytes: the bound of what the reading keeps (tests take a small one).
    explicit LogReader(qint64 maxKeptBytes = kMaxKeptBytes) : m_maxKeptBytes(maxKeptBytes) {}

    // Only the records of block `block` (from 1) are kept; the others are read and passed over.
    void keepOnlyBlock(int block) { m_onlyBlock = block; }

    // Any piece of the file, in order.
    void add(QByteArrayView bytes);
    // The file has ended.
    void finish();

    // Frames completed so far (each when the next record, block or the end of the file begins),
    // in the order of the file.
    QList<LoggedFrame> takeFrames();

    int blocks() const { return m_block; }
    // The date and time each block's line carries ("2026-12-31 17:14:05"), by block (from 1), for
    // the blocks kept whose line has one.
    const QMap<int, QString>& exportTimes() const { return m_exportTimes; }
    qint64 lines() const { return m_lineNumber; }
    // What the reading keeps reached kMaxKeptBytes: the record in hand and all that follows it
    // are not kept, and what comes is no longer read.
    bool full() const { return m_full; }

private:
    void splitLines(QByteArrayView bytes);
    void line(QByteArrayView bytes, bool tooLong);
    void textLine(const QString& text, bool tooLong);
    void close();
    // Gives out the frames held for their notes that can get none any more (all of them with `all`).
    void release(bool all);
    void noteUnanswered(qint64 sentMs);
    void startRecord(QStringView count, qint64 timeMs);
    void byteLine(QStringView items, bool tooLong);
    void keep(qint64 bytes);                  // the record in hand grows by `bytes`
    void reachLine(LoggedFrame& frame) const; // the line just read is the record's last so far

    bool m_started = false; // the first two bytes have come
    QByteArray m_head;      // until then
    std::unique_ptr<QStringDecoder> m_utf16;
    bool m_afterCr = false; // the last line ended at a CR: an LF next belongs to it
    qint64 m_consumed = 0;  // bytes of the file split into lines so far (not for UTF-16)
    qint64 m_lineStart = 0; // where the line being read began in the file
    qint64 m_lineEnd = 0;   // where the line just read ended, before its line end
    QByteArray m_partial;
    bool m_partialTooLong = false;
    qint64 m_lineNumber = 0;
    int m_block = 0;
    int m_record = 0;
    bool m_expectBytes = false; // the line before was a record's first line
    int m_expectedCount = 0;
    std::optional<LoggedFrame> m_current;
    bool m_keepCurrent = false;     // the record in hand is of the block kept
    std::deque<LoggedFrame> m_held; // closed, in order, the first one waiting for a note that may come
    qint64 m_latestMs = -1;         // the latest time of a line read so far
    QMap<int, QString> m_exportTimes;
    QList<LoggedFrame> m_done;
    std::optional<int> m_onlyBlock;
    qint64 m_maxKeptBytes;
    qint64 m_keptBytes = 0;
    bool m_full = false;
};

// The whole file at once.
QList<LoggedFrame> readLog(QByteArrayView file);

} // namespace core
