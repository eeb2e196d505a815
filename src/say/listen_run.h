#pragma once
// tqx-say --listen: a tapped link between a board and its chip, read and never written. The
// first device carries what the board sends (its TX), the second, if given, what the chip
// answers. The board's bytes are cut into frames (say/link_framer.h), each decoded as the work
// log shows it; the chip's bytes are read as its replies and paired with the frames by the
// session record's rules (session/session_record.h), which also knows the chip's state. One line
// a frame, a reply and a skip (or one JSON object each), the summary at the end (Ctrl+C); with
// --log the session is also appended as a LOG.txt block with the time of every record, which
// --replay can send again and the console's timeline can open; of a frame's replies it holds as
// many as a reading of the file keeps (log/log_reader.h). Without the chip's line no answer is
// awaited, and the summary counts the frames only.
//
// The devices are opened read-only: nothing is ever written to them. A device that goes away
// ends the run (exit 3) after its summary.

#include "say/link_framer.h"
#include "say/say_options.h"
#include "say/say_output.h"
#include "session/session_record.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QIODevice;

namespace core {
class RegularFile;
}

namespace say {

struct ListenCounts {
    qint64 skippedBytes = 0; // of the board's line, in no frame
    qint64 skips = 0;        // times bytes were skipped
    qint64 cutFrames = 0;
    qint64 undecodableBytes = 0; // of the chip's line, no reply
    qint64 replyBytes = 0;
};

class ListenRun : public QObject {
    Q_OBJECT
public:
    ListenRun(const Options& options, Output& output, QObject* parent = nullptr);
    ~ListenRun() override;

    // Opens the devices read-only (and the log file); false with the reason told on stderr.
    bool start();
    // Ctrl+C: what is held is told, then the summary.
    void stop();

    const session::SessionRecord& record() const { return m_record; }
    const ListenCounts& counts() const { return m_counts; }

Q_SIGNALS:
    void finished(int code);

private:
    bool openDevice(QIODevice*& port, const QString& path, bool frames);
    void boardBytes();
    void chipBytes();
    void lost(const QString& device, const QString& reason);
    void handle();
    void frameFound(const LinkFramer::Event& event);
    void skipped(const LinkFramer::Event& event);
    void replyFound(const ReplyReader::Event& event);
    void schedule();
    void logLine(const QString& text, qint64 wallMs);
    void writeLog(const QByteArray& bytes);
    void finish(int code);
    // The output's clock, so that the JSON lines' times are the events' own.
    session::Micros now() const { return m_output.now() / 1000; }
    qint64 wallOf(session::Micros at) const { return m_wallStartMs + at / 1000; }

    const Options& m_options;
    Output& m_output;
    QIODevice* m_board = nullptr; // a serial port, or a pseudo terminal opened by hand
    QIODevice* m_chip = nullptr;
    LinkFramer m_framer;
    ReplyReader m_replies;
    session::SessionRecord m_record;
    ListenCounts m_counts;
    QTimer m_deadline;
    qint64 m_wallStartMs = 0;
    std::unique_ptr<core::RegularFile> m_log;
    qsizetype m_loggedReplies = 0; // of the newest frame; the log keeps as many as a reading does
    bool m_finished = false;
};

} // namespace say
