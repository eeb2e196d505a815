#pragma once
// tqx-say --replay: the frames of a LOG.txt sent again, one at a time, each exactly as recorded,
// and the chip's replies compared with the recorded ones.
//
// The file's order says when a frame goes out: after the replies the file recorded behind the
// one before it (its window). The driver waits for as many replies (each within --timeout, an
// idle reply that ends a text's speech within --timeout plus the time the text may take to
// speak, as a synthesis does); a reply that differs from the recorded one ends the wait at once,
// since the chip has answered otherwise. Then the settle time follows, in which any further
// reply is a difference. A frame with nothing recorded behind it (sent while 回传解释 was cleared,
// over the bridge, or to a chip in standby) waits the settle time only, so that the chip's
// answers to it are not taken for the next frame's. With --paced, a frame whose record has a time
// goes out at the recorded gap after the one before (divided by the chip's time scale), the wait
// for the one before ending then.
//
// What is compared is, frame by frame, the replies that answer it (say/replay_pairing.h), in
// the file and on the line; a frame is told once no later reply can belong to it. A frame
// that nothing recorded answers is shown, not compared, unless the file says it was not
// answered ("（无应答：…）"): that silence is what is expected of the chip again. A damaged record
// is told and skipped; so is a record the file says never reached the line ("（本帧未发出：…）"),
// counted apart, as no fault of the chip. A block whose line carries the date of its export
// ("导出数据 2026-12-31 17:14:05") is named with it before its first frame goes out.
// Replies are read as the console reads them (a burst, its first two bytes), so "the same"
// means what the console would have logged.

#include "log/log_reader.h"
#include "say/chip_run.h"
#include "say/replay_pairing.h"
#include "say/replay_report.h"
#include "say/say_options.h"

#include <QList>
#include <QMap>

namespace say {

class ReplayRun : public ChipRun {
    Q_OBJECT
public:
    // chipTimeScale: the virtual chip's --time-scale (1 for a real chip).
    // exportTimes: the date and time of the blocks' exports (ReplayScript::exportTimes).
    ReplayRun(serial::SerialLink& link, const Options& options, QList<core::LoggedFrame> frames,
              Output& output, double chipTimeScale = 1.0, QMap<int, QString> exportTimes = {},
              QObject* parent = nullptr);
    ~ReplayRun() override;

    // Ends with finished(): 0 when every frame was answered as recorded and no damaged record
    // skipped; 1 otherwise; 130 interrupted.
    void start();

private:
    enum class Wait { Nothing, Replies, Settle, Stopped };

    void next();
    void send();
    bool stopping() const override { return m_wait == Wait::Stopped; }
    void sendStop(const QByteArray& stop) override;
    void burstRead(const QList<serial::ReplyLine>& lines) override;
    void replied(const serial::ReplyLine& line) override;
    void onReply(const core::LoggedReply& reply);
    void expired() override;
    void armReplyTimer();
    void settle();
    void conclude();
    // Tells the frames (and skipped records) that can change no more, in the file's order; all
    // of them with `all`.
    void tell(bool all);
    void finish(int code, const QString& reason = QString()) override;
    // When the frame after the current one is due (ms on m_clock), or -1 when it is not paced.
    qint64 nextDueMs() const;
    // How long the current frame's bytes take on the line.
    qint64 wireMs() const;
    session::Micros nowMicros() const { return m_clock.nsecsElapsed() / 1000; }

    // A record that is not sent: damaged, or never sent when it was recorded.
    static bool unsendable(const core::LoggedFrame& f) { return f.damaged() || !f.notSent.isEmpty(); }
    void announceBlock(const core::LoggedFrame& f);

    QList<core::LoggedFrame> m_frames;
    QMap<int, QString> m_exportTimes;
    int m_blockAnnounced = 0;

    QList<const core::LoggedFrame*> m_sendable; // the frames that are sent, in order
    RecordedPairing m_recorded;                 // of m_sendable
    ReplyPairing m_live;                        // of the frames sent, in the same order
    QList<session::Micros> m_sentAt;
    struct Told {
        const core::LoggedFrame* frame;
        qsizetype sent; // index in m_sendable, or one of these for a record not sent
    };
    static constexpr qsizetype kDamaged = -1;
    static constexpr qsizetype kNotSentWhenRecorded = -2;
    QList<Told> m_untold;

    qsizetype m_index = 0;   // in m_frames
    qsizetype m_written = 0; // frames the link took
    const core::LoggedFrame* m_current = nullptr;
    QList<core::LoggedReply> m_window; // the replies since the current frame went out
    qint64 m_pacedFromMs = -1;         // m_clock time at which the last paced frame went out
    qint64 m_pacedRecordedMs = -1;     // its recorded time
    ReplaySummary m_summary;
    Wait m_wait = Wait::Nothing;
    bool m_warnedUnpaced = false;
};

} // namespace say

namespace say {

// Runs the replay on the event loop until it ends, Ctrl+C included; the exit status.
int runReplay(serial::SerialLink& link, const Options& options, QList<core::LoggedFrame> frames,
              Output& output, double chipTimeScale, QMap<int, QString> exportTimes = {});

} // namespace say
