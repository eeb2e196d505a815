/*
 * Sends recorded frames to the chip one after another and compares the replies with the recorded
 * ones. The run is a state machine on the event loop: next() passes over records that cannot be
 * sent and calls send(), replies and the timer move the wait from Replies to Settle, and
 * conclude() goes on to the next frame. Two pairings, one of the file and one of the live line,
 * share the index of the sent frame, which ties a frame to its replies on both sides. Reports wait
 * in a queue until a frame can gain no more replies, so they come out in the file's order.
 * finish() flushes that queue, prints the summary and gives the exit code.
 */
#include "say/replay_run.h"

#include "protocol/frame.h"
#include "protocol/reply_codes.h"
#include "say/interrupt_signals.h"
#include "say/say_output.h"
#include "say/say_steps.h"
#include "say/text_run.h"
#include "serial/burst_gatherer.h"
#include "serial/reply_interpreter.h"
#include "serial/serial_link.h"

#include <QCoreApplication>

#include <climits>
#include <cmath>
#include <cstdio>

namespace say {

namespace {

// As a synthesis waits for its idle reply: a second a character of the text, generously.
constexpr qint64 kSpeechMsPerChar = 1000;
// After Ctrl+C the stop frame's answer is awaited this long at most.
constexpr int kStopWaitMs = 2000;

// Goes to stderr, apart from the report that is printed through m_output.
void complain(const QString& what)
{
    std::fprintf(stderr, "tqx-say: %s\n", what.toUtf8().constData());
}

// The timer takes an int: a time already past becomes 0 and fires at once, and a value too large
// is cut to INT_MAX.
int boundedMs(qint64 ms)
{
    return int(std::clamp<qint64>(ms, 0, INT_MAX));
}

} // namespace

ReplayRun::ReplayRun(serial::SerialLink& link, const Options& options, QList<core::LoggedFrame> frames,
                     Output& output, double chipTimeScale, QMap<int, QString> exportTimes, QObject* parent)
    : ChipRun(link, options, output, chipTimeScale, parent), m_frames(std::move(frames)),
      m_exportTimes(std::move(exportTimes))
{
    // m_sendable points into m_frames, so that list must not change from here on. Leaving out the
    // unsendable records makes position i mean the same frame in m_sendable, m_recorded and
    // m_live.
    for (const core::LoggedFrame& f : m_frames) {
        if (!unsendable(f))
            m_sendable << &f;
    }
    m_recorded = pairRecorded(m_sendable);
    m_live.setTimeScale(m_timeScale);
}

ReplayRun::~ReplayRun() = default;

void ReplayRun::start()
{
    m_clock.start();
    // The first frame goes out from the event loop, not from within start(), which runReplay()
    // calls before exec().
    QTimer::singleShot(0, this, &ReplayRun::next);
}

void ReplayRun::sendStop(const QByteArray& stop)
{
    // Set before the write, so that the next reply is taken as the stop's answer and not paired
    // with a frame.
    m_wait = Wait::Stopped;
    if (!m_options.json)
        m_output.sent(stop);
    m_link.write(stop);
}

// When the next sendable frame is due on m_clock, or -1 when there is no recorded gap to keep. The
// gap is measured from the frame sent last: recorded at 10000 and 12500 ms with a time scale of 2,
// the next is due 1250 ms after that one went out. A recorded time that runs backwards gives a gap
// of 0.
qint64 ReplayRun::nextDueMs() const
{
    if (!m_options.paced || m_pacedRecordedMs < 0)
        return -1;
    for (qsizetype i = m_index + 1; i < m_frames.size(); ++i) {
        const core::LoggedFrame& f = m_frames[i];
        if (unsendable(f))
            continue;
        // A new block is a new run of the console, hours or days later: no gap to keep.
        if (f.timeMs < 0 || f.block != m_current->block)
            return -1;
        const double gap = double(f.timeMs - m_pacedRecordedMs) / m_timeScale;
        return m_pacedFromMs + std::max<qint64>(0, std::llround(gap));
    }
    return -1;
}

void ReplayRun::next()
{
    if (m_finished)
        return;
    m_wait = Wait::Nothing;
    while (m_index < m_frames.size() && unsendable(m_frames[m_index])) {
        const core::LoggedFrame& f = m_frames[m_index];
        announceBlock(f);
        // A damaged record is a complaint; one the file says never went out is part of the report.
        if (f.damaged())
            complain(skippedLine(f));
        else if (!m_options.json)
            m_output.print(notSentLine(f) + QLatin1Char('\n'));
        // Queued among the sent frames and not counted yet, so that its place in the report is
        // that of the file.
        m_untold << Told{&f, f.damaged() ? kDamaged : kNotSentWhenRecorded};
        ++m_index;
    }
    if (m_index == m_frames.size()) {
        // tell() has to come before allSame() is read, since it is what fills the summary;
        // finish() then finds the queue empty.
        tell(true);
        finish(m_summary.allSame() ? kExitDone : kExitChip);
        return;
    }
    const core::LoggedFrame& f = m_frames[m_index];
    if (m_options.paced && f.timeMs < 0 && !m_warnedUnpaced) {
        m_warnedUnpaced = true;
        complain(QCoreApplication::translate(
                     "tqx-say", "--paced: record %1 of block %2 (line %3) has no time; frames without one go "
                                "out as soon as the one before is done")
                     .arg(f.record)
                     .arg(f.block)
                     .arg(f.line));
    }
    send();
}

void ReplayRun::announceBlock(const core::LoggedFrame& f)
{
    if (f.block == m_blockAnnounced)
        return;
    // Remembered even when the block has no export time, so the lookup is done once as the run
    // enters a block.
    m_blockAnnounced = f.block;
    const auto exported = m_exportTimes.constFind(f.block);
    if (exported != m_exportTimes.constEnd())
        m_output.print(m_options.json ? exportJson(f.block, *exported) : exportLine(f.block, *exported));
}

void ReplayRun::send()
{
    const core::LoggedFrame& f = m_frames[m_index];
    announceBlock(f);
    m_current = &f;
    m_window.clear();
    if (!m_options.json)
        m_output.sent(f.bytes);
    const session::Micros at = nowMicros();
    // The size before sent() is the index this frame is about to get. m_sentAt grows in step, so
    // the same index finds the time of sending.
    m_untold << Told{&f, m_live.size()};
    m_live.sent(f.bytes, at, m_options.baudRate);
    m_sentAt << at;
    if (f.timeMs >= 0) {
        // The pair that nextDueMs() measures from: the time on this clock and the time in the
        // file. A frame without a time clears it, and the one after then goes out unpaced.
        m_pacedFromMs = at / 1000;
        m_pacedRecordedMs = f.timeMs;
    } else {
        m_pacedRecordedMs = -1;
    }
    // sent() has just given up what still waited for an answer, so earlier frames may now be final
    // and can be told.
    tell(false);
    if (!m_link.write(f.bytes)) {
        finish(kExitPort,
               QCoreApplication::translate("tqx-say", "could not write to %1").arg(m_link.device()));
        return;
    }
    // A refused write returns before this, so finish() includes that frame in the number never
    // sent.
    ++m_written;
    // No reply is owed, but the settle time still listens for one that was not recorded.
    if (f.replies.isEmpty()) {
        settle();
        return;
    }
    m_wait = Wait::Replies;
    armReplyTimer();
}

void ReplayRun::armReplyTimer()
{
    // The frame this reply answers in the file: the text whose speech a 4F ends may be an
    // earlier one than the frame just sent.
    const qsizetype sent = m_live.size() - 1;
    // The window's size is the position of the next reply owed. It must be below the number
    // recorded, which send() and onReply() see to by settling once nothing is owed.
    const core::LoggedReply& owed = m_current->replies[m_window.size()];
    const qsizetype owner = m_recorded.owners[sent][m_window.size()];
    qint64 bound = m_options.timeoutMs;
    // The first reply cannot come before the frame is on the line: 4096 bytes take 8.5 s at 4800 baud.
    if (m_window.isEmpty())
        bound += wireMs();
    // An idle reply may have to wait for the speech to end, so the bound grows with the text of
    // the frame that owns it: 20 characters add 20 s, or 10 s at a time scale of 2. An owner of -1
    // has no frame to measure.
    if (owed.code == reply::kIdle && owner >= 0) {
        const Step step = stepForFrame(m_sendable[owner]->bytes);
        if (step.speaks)
            bound += qint64(double(step.speechChars) * kSpeechMsPerChar / m_timeScale);
    }
    m_timer.start(boundedMs(bound));
}

qint64 ReplayRun::wireMs() const
{
    return session::lineMicros(m_current->bytes.size(), m_options.baudRate) / 1000;
}

void ReplayRun::settle()
{
    m_wait = Wait::Settle;
    const qint64 due = nextDueMs();
    // A frame that waited for no reply settles from the end of its bytes on the line.
    const qint64 settle =
        m_options.settleMs + (m_window.isEmpty() && m_current->replies.isEmpty() ? wireMs() : 0);
    // A due time replaces the settle time: due at 5000 ms with the clock at 4200, the timer runs
    // 800 ms; when it is already past, it fires at once.
    m_timer.start(due >= 0 ? boundedMs(due - m_clock.elapsed()) : boundedMs(settle));
}

void ReplayRun::burstRead(const QList<serial::ReplyLine>& lines)
{
    // Prints just the lines as read; pairing and waiting are done for each reply in onReply().
    if (!m_options.json) {
        for (const serial::ReplyLine& line : lines)
            m_output.reply(line);
    }
}

void ReplayRun::replied(const serial::ReplyLine& line)
{
    onReply(core::LoggedReply{line.code, line.meaning});
}

void ReplayRun::onReply(const core::LoggedReply& reply)
{
    switch (m_wait) {
    case Wait::Replies: {
        // Recorded twice for two purposes: m_live credits the reply to the frame it answers,
        // perhaps an earlier one, while m_window counts what came since the last send and decides
        // how long to wait. With 41 4F recorded, 41 waits on for 4F, and 45 goes straight to
        // settling.
        m_live.replied(reply, nowMicros());
        m_window << reply;
        const QList<core::LoggedReply>& recorded = m_current->replies;
        const qsizetype at = m_window.size() - 1;
        // All that was recorded came, or the chip answered otherwise: the settle time shows
        // whether more follows.
        if (recorded[at] != reply || m_window.size() == recorded.size())
            settle();
        else
            armReplyTimer();
        return;
    }
    case Wait::Settle:
        // More replies are kept for the comparison but do not restart the timer, so a chatty chip
        // cannot hold the run here.
        m_live.replied(reply, nowMicros());
        m_window << reply;
        return;
    case Wait::Stopped:
        stopAnswered(reply.code);
        return;
    case Wait::Nothing:
        return;
    }
}

void ReplayRun::expired()
{
    switch (m_wait) {
    // A reply that failed to come ends the frame just as the settle time does; the comparison in
    // tell() shows what is missing.
    case Wait::Replies:
    case Wait::Settle:
        conclude();
        return;
    case Wait::Stopped:
        stopUnanswered();
        return;
    case Wait::Nothing:
        return;
    }
}

void ReplayRun::conclude()
{
    ++m_index;
    m_wait = Wait::Nothing;
    next();
}

void ReplayRun::tell(bool all)
{
    // Frames from this index on may still gain replies, so the loop stops at the first of them.
    // Records that were not sent carry a marker in place of an index and leave the queue once they
    // reach its front.
    const qsizetype open = all ? m_live.size() : m_live.oldestOpen();
    while (!m_untold.isEmpty() && m_untold.first().sent < open) {
        const Told told = m_untold.takeFirst();
        if (told.sent == kNotSentWhenRecorded) {
            ++m_summary.notSent;
            if (m_options.json)
                m_output.print(notSentJson(*told.frame));
            continue;
        }
        // With the not-sent marker handled above, a value below zero stands for a damaged record.
        if (told.sent < 0) {
            ++m_summary.skipped;
            if (m_options.json)
                m_output.print(skippedJson(*told.frame));
            continue;
        }
        ReplayedFrame outcome;
        outcome.frame = told.frame;
        outcome.expected = m_recorded.replies[told.sent];
        outcome.got = m_live.replies(told.sent);
        outcome.expectedNotKept = told.frame->repliesNotKept;
        // A recorded silence is expected again.
        if (!outcome.expected.isEmpty() || told.frame->unanswered)
            outcome.same = outcome.asRecorded();
        const session::Micros last = m_live.lastReplyAt(told.sent);
        // Both times are in microseconds: a last reply 12345 µs after the send gives 12.345 ms.
        outcome.ms = last < 0 ? -1 : double(last - m_sentAt[told.sent]) / 1000.0;
        m_summary.count(outcome);
        if (m_options.json)
            m_output.print(frameJson(outcome));
        else if (outcome.same == false)
            m_output.print(differenceLine(outcome) + QLatin1Char('\n'));
    }
}

void ReplayRun::finish(int code, const QString& reason)
{
    if (!finishing())
        return;
    // On an early end, frames still open are told with the replies they have so far, and the
    // summary below includes them.
    tell(true);
    // The line end belongs to the plain form alone; summaryJson() brings its own.
    m_output.print(m_options.json ? summaryJson(m_summary) : summaryLine(m_summary) + QLatin1Char('\n'));
    if (!reason.isEmpty())
        complain(reason);
    // A replay ended early (the device gone, a write refused, an interrupt) says what it left.
    if (const qsizetype unsent = m_sendable.size() - m_written; unsent > 0)
        complain(QCoreApplication::translate("tqx-say", "%1 of the %2 frames to send were never sent")
                     .arg(QString::number(unsent), QString::number(m_sendable.size())));
    Q_EMIT finished(code);
}

} // namespace say

namespace say {

int runReplay(serial::SerialLink& link, const Options& options, QList<core::LoggedFrame> frames,
              Output& output, double chipTimeScale, QMap<int, QString> exportTimes)
{
    ReplayRun session(link, options, std::move(frames), output, chipTimeScale, std::move(exportTimes));
    // Queued, so exit() runs from the event loop after the code that emitted finished() has
    // returned; the code given there is what exec() returns.
    QObject::connect(
        &session, &ReplayRun::finished, &session, [](int code) { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
    InterruptSignals interrupts;
    stopOnInterrupt(interrupts, output, session);
    session.start();
    return QCoreApplication::exec();
}

} // namespace say
