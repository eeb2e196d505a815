#pragma once
// tqx-say --replay: the frames of a LOG.txt sent again, one at a time, each exactly as recorded,
// and the chip's replies compared with the recorded ones.
//
// A frame with recorded serial replies waits for as many replies (each within --timeout, an
// idle reply after a text within --timeout plus the time the text may take to speak, as a
// synthesis does); a reply that differs from the recorded one ends the wait at once, since the
// chip has answered otherwise. Then the settle time follows, in which any further reply is a
// difference. A frame with no recorded serial reply (sent while 回传解释 was cleared, or over
// the bridge) waits the settle time only, so that the chip's answers to it are not taken for
// the next frame's, and is shown, not compared. With --paced, a frame whose record has a time
// goes out at the recorded gap after the one before (the gap divided by the chip's time
// scale); the replies that come before it are the earlier frame's, as the log had them.
//
// A damaged record is told and skipped. The replies are read as the console reads them (a
// burst, its first two bytes), so "the same" means what the console would have logged.

#include "core/log_reader.h"
#include "say/replay_report.h"
#include "say/say_options.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

namespace serial {
class BurstGatherer;
class SerialLink;
} // namespace serial

namespace say {

class Output;

class ReplaySession : public QObject {
    Q_OBJECT
public:
    // chipTimeScale: the virtual chip's --time-scale (1 for a real chip).
    ReplaySession(serial::SerialLink& link, const Options& options, QList<core::LoggedFrame> frames,
                  Output& output, double chipTimeScale = 1.0, QObject* parent = nullptr);
    ~ReplaySession() override;

    void start();
    // Ctrl+C: the stop frame goes out, then the run ends (at once on a second interrupt).
    void interrupt();

Q_SIGNALS:
    // 0: every frame answered as recorded, none skipped; 1 otherwise; 130 interrupted.
    void finished(int exitCode);

private:
    enum class Wait { Nothing, Replies, Settle, Stopped };

    void next();
    void send();
    void burstComplete();
    void onReply(const core::LoggedReply& reply);
    void expired();
    void armReplyTimer();
    void conclude();
    void finish(int code, const QString& reason = QString());
    // When the frame after the current one is due (ms on m_clock), or -1 when it is not paced.
    qint64 nextDueMs() const;

    serial::SerialLink& m_link;
    Options m_options;
    QList<core::LoggedFrame> m_frames;
    Output& m_output;
    double m_timeScale;
    std::unique_ptr<serial::BurstGatherer> m_bursts;
    QTimer m_timer;
    QElapsedTimer m_clock;

    qsizetype m_index = 0;
    ReplayedFrame m_outcome;
    qint64 m_sentAtNs = 0;
    qint64 m_pacedFromMs = -1;     // m_clock time at which the last paced frame went out
    qint64 m_pacedRecordedMs = -1; // its recorded time
    ReplaySummary m_summary;
    Wait m_wait = Wait::Nothing;
    bool m_warnedUnpaced = false;
    bool m_finished = false;
};

} // namespace say

namespace say {

// Runs the replay on the event loop until it ends, Ctrl+C included; the exit status.
int runReplay(serial::SerialLink& link, const Options& options, QList<core::LoggedFrame> frames, Output& output,
              double chipTimeScale);

} // namespace say
