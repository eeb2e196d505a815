#pragma once
// The work log's record of a frame sent: "发出一帧，字节数 " with the count, then "----> " with one
// item per byte (the hex prefix, two upper-case hex digits, a space). The console's log and
// tqx-say's output write the same record.
//
// With times shown, the record also says what became of a frame that the status bar told: a
// frame that never reached the line has "（本帧未发出：…）" right after its record, with the
// reason; a frame whose answer did not come within its second has "（无应答：" and the time of
// its record "）", written when that second has passed (so after the records sent meanwhile).

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace core {

// The work log's time before a record (a frame's on its first line): "[", the local time in
// this form, "] ". LOG.txt is read back with the same form (log/log_reader.h).
inline const QString kRecordTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
// The beginnings of the record's two lines.
inline const QString kSentFrameLead = QStringLiteral("发出一帧，字节数 ");
inline const QString kSentBytesLead = QStringLiteral("----> ");

// "（无应答：2026-12-31 17:14:05.123）": the frame recorded at that time (kRecordTimeFormat) was
// not answered.
inline const QString kUnansweredLead = QStringLiteral("（无应答：");
inline const QString kNoteEnd = QStringLiteral("）");
QString unansweredLine(QStringView sentTime);
// "（本帧未发出：串口未打开）": `notice` is the reason as the status bar gave it, beginning with
// kNotSentLead.
inline const QString kNotSentLead = QStringLiteral("本帧未发出：");
inline const QString kNoteStart = QStringLiteral("（");
QString notSentLine(const QString& notice);

// The items of the second line: "FD 00 01 02 " (or "0xFD 0x00 …" with the prefix "0x").
QString hexItems(QByteArrayView bytes, const QString& hexPrefix);

// Both lines, each ended by CR LF. count is the frame's byte count as the first line gives it;
// the second line shows the first count bytes of `bytes` (all of them when it holds fewer).
QString sentFrameRecord(QByteArrayView bytes, int count, const QString& hexPrefix);

} // namespace core
