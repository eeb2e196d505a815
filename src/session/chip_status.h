#pragma once
// The status bar's chip field, from the session record: "芯片：播音中 3.2 秒" and what became of
// the frame sent last, "上一帧：接收 12 ms，播音 3.25 秒".

#include "session/session_record.h"

#include <QString>

namespace session {

// 芯片：空闲 / 播音中 N.N 秒 / 暂停 / 待机 / 无应答 / 未知, the seconds counted to `now`.
QString chipStateText(const SessionRecord& record, Micros now);
// The frame sent last: 上一帧：接收 N ms, with ，播音 N.NN 秒 once its speech has ended (its 4F,
// or cut short) or ，播音未结束 while it speaks; 上一帧：尚无应答 / 接收失败 / 无应答 when it has
// no figures. Empty before the first frame.
QString lastFrameText(const SessionRecord& record);
// Both, as the field shows them.
QString chipFieldText(const SessionRecord& record, Micros now);

} // namespace session
