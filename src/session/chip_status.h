#pragma once
// The status bar's chip field, from the session record: "芯片：播音中 3.2 秒" and, once a frame's
// speech has ended with 4F, "上一帧：接收 12 ms，播音 3.25 秒".

#include "session/session_record.h"

#include <QString>

namespace session {

// 芯片：空闲 / 播音中 N.N 秒 / 暂停 / 待机 / 无应答 / 未知, the seconds counted to `now`.
QString chipStateText(const SessionRecord& record, Micros now);
// 上一帧：接收 N ms，播音 N.NN 秒; empty before the first 4F.
QString lastFrameText(const SessionRecord& record);
// Both, as the field shows them.
QString chipFieldText(const SessionRecord& record, Micros now);

} // namespace session
