#pragma once
// Which frame each reply of a replay answers, on both sides of the comparison: the replies the
// file recorded and the replies the chip gives now are paired with their frames by the one
// record of the session (session/session_record.h), so that a 4F that ends a text's speech
// belongs to the text even when it came after the next frame, in the file or on the line.
//
// Replay sends the next frame once it has waited for what the file recorded before it, so a
// frame still waiting for its answer then is given up (unanswered) on both sides alike: an
// answer that comes later belongs to a later frame, as it does in the file's order. Each reply
// keeps its text, since a version reply is compared by what it says.

#include "log/log_reader.h"
#include "session/session_record.h"

#include <QByteArrayView>
#include <QList>
#include <vector>

namespace say {

class ReplyPairing {
public:
    ReplyPairing();

    // A frame handed to the link at `at` (monotonic µs), on a line of `baudRate`; its index.
    qsizetype sent(QByteArrayView frame, session::Micros at, int baudRate);
    // A reply at `at`: the index of the frame it answers, or -1 (before any frame).
    qsizetype replied(const core::LoggedReply& reply, session::Micros at);

    // The chip's clock runs `scale` times real time (SessionRecord::setTimeScale).
    void setTimeScale(double scale) { m_record.setTimeScale(scale); }
    qsizetype size() const { return m_record.size(); }
    const QList<core::LoggedReply>& replies(qsizetype index) const { return m_replies[size_t(index)]; }
    // When the last reply of frame `index` came, -1 for none.
    session::Micros lastReplyAt(qsizetype index) const { return m_lastAt[size_t(index)]; }
    // Frames before this one can gain no reply any more.
    qsizetype oldestOpen() const;

private:
    session::SessionRecord m_record;
    std::vector<QList<core::LoggedReply>> m_replies;
    std::vector<session::Micros> m_lastAt;
};

// The recorded side: for each of `frames` (those that are sent, in order), the recorded replies
// it answers, and for each reply recorded after it (its window, in the file's order) the index
// of the frame that reply answers.
struct RecordedPairing {
    QList<QList<core::LoggedReply>> replies;
    QList<QList<qsizetype>> owners;
};
RecordedPairing pairRecorded(const QList<const core::LoggedFrame*>& frames);

} // namespace say
