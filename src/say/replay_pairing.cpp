#include "say/replay_pairing.h"

#include <limits>

namespace say {

namespace {

// Replay gives up a frame's answer by sending the next frame (sent()), never by the clock.
constexpr session::Micros kNoBound = std::numeric_limits<qint32>::max();
constexpr session::Micros kEveryDeadline = std::numeric_limits<session::Micros>::max() / 2;

} // namespace

ReplyPairing::ReplyPairing() : m_record(kNoBound) {}

qsizetype ReplyPairing::sent(QByteArrayView frame, session::Micros at, int baudRate)
{
    m_record.expire(kEveryDeadline);
    const qsizetype index = m_record.sentOnLine(frame, at, 0, baudRate);
    m_replies.emplace_back();
    m_lastAt.push_back(-1);
    return index;
}

qsizetype ReplyPairing::replied(const core::LoggedReply& reply, session::Micros at)
{
    const qsizetype index = m_record.replied(reply.code, at);
    if (index < 0 || index >= size())
        return -1;
    m_replies[size_t(index)] << reply;
    m_lastAt[size_t(index)] = at;
    return index;
}

qsizetype ReplyPairing::oldestOpen() const
{
    return m_record.oldestOpen();
}

RecordedPairing pairRecorded(const QList<const core::LoggedFrame*>& frames)
{
    // The file's order is all that counts here (sent() gives up what still waits), so each
    // frame is a second after the one before and its replies follow it a microsecond apart.
    constexpr session::Micros kFrameGap = 1'000'000;
    ReplyPairing pairing;
    RecordedPairing out;
    session::Micros at = 0;
    for (const core::LoggedFrame* frame : frames) {
        at += kFrameGap;
        pairing.sent(frame->bytes, at, 0);
        QList<qsizetype> owners;
        for (const core::LoggedReply& reply : frame->replies)
            owners << pairing.replied(reply, ++at);
        out.owners << owners;
    }
    for (qsizetype i = 0; i < pairing.size(); ++i)
        out.replies << pairing.replies(i);
    return out;
}

} // namespace say
