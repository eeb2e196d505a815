#pragma once
// What tqx-say --replay prints of a frame: the frame named by its block, its record and the
// first characters of its text; the replies as their codes ("41", "4F"), a version reply as its
// text ("SV1.0"); one JSON object a frame and one for the summary.

#include "log/log_reader.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace say {

// A frame's replayed outcome.
struct ReplayedFrame {
    const core::LoggedFrame* frame = nullptr;
    QList<core::LoggedReply> expected; // the recorded replies that answer it
    QList<core::LoggedReply> got;      // the replies that answered it now
    std::optional<bool> same;          // nullopt: nothing recorded, nothing compared
    double ms = -1;                    // from the write to the last reply that came, -1 for none
    qint64 expectedNotKept = 0;        // recorded after it past the reader's bound: counted, not kept

    // Fewer replies came than were recorded, and those that came were as recorded.
    bool unanswered() const;
    // The replies that came are those recorded (of those not kept, as many).
    bool asRecorded() const;
};

struct ReplaySummary {
    int frames = 0; // sent
    int same = 0;
    int differ = 0; // answered otherwise than recorded
    int unanswered = 0;
    int notCompared = 0;
    int skipped = 0; // damaged records, not sent
    int notSent = 0; // records that never reached the line when they were recorded, not sent

    void count(const ReplayedFrame& outcome);
    bool allSame() const { return differ == 0 && unanswered == 0 && skipped == 0; }
};

// The first characters of the text a frame carries, or the name of its command.
QString frameLabel(QByteArrayView frame);

// "41", "4F", or a version reply's text.
QString replyItem(const core::LoggedReply& reply);
// "41 4F", or "nothing"; past core::LogReader::kMaxKeptReplies items, and with replies that were
// counted but not kept, "41 41 … (+N more)".
QString replyItems(const QList<core::LoggedReply>& replies, qint64 notKept = 0);

// "block 1, record 7 (你好世界): recorded 41 4F, got 45" for a frame that was not answered as
// recorded.
QString differenceLine(const ReplayedFrame& outcome);
// "line 12: block 1, record 3 skipped: the record counts 5 bytes, its byte line holds 4"
QString skippedLine(const core::LoggedFrame& frame);
// "line 12: block 2, record 5 (停止) was not sent when recorded (本帧未发出：串口未打开), skipped"
QString notSentLine(const core::LoggedFrame& frame);
// "block 2, exported 2026-12-31 17:14:05" and its line end: the date its block's line carries.
QString exportLine(int block, const QString& exported);
// The summary, with "; N not sent when recorded" only when a record was.
QString summaryLine(const ReplaySummary& summary);

QString frameJson(const ReplayedFrame& outcome);
QString skippedJson(const core::LoggedFrame& frame);
QString notSentJson(const core::LoggedFrame& frame);
QString exportJson(int block, const QString& exported);
// With "not_sent" only when a record was not sent when recorded.
QString summaryJson(const ReplaySummary& summary);

} // namespace say
