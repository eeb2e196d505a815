#pragma once
// The work log's record of a frame sent: "发出一帧，字节数 " with the count, then "----> " with one
// item per byte (the hex prefix, two upper-case hex digits, a space). The console's log and
// tqx-say's output write the same record.

#include <QByteArrayView>
#include <QString>

namespace core {

// The items of the second line: "FD 00 01 02 " (or "0xFD 0x00 …" with the prefix "0x").
QString hexItems(QByteArrayView bytes, const QString& hexPrefix);

// Both lines, each ended by CR LF. count is the frame's byte count as the first line gives it;
// the second line shows the first count bytes of `bytes` (all of them when it holds fewer).
QString sentFrameRecord(QByteArrayView bytes, int count, const QString& hexPrefix);

} // namespace core
