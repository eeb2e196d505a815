#pragma once
// tqx-say --listen: a tapped link between a board and its chip, read and never written. The
// first device carries what the board sends (its TX), the second, if given, what the chip
// answers. The board's bytes are cut into frames (say/link_framer.h), each decoded as the work
// log shows it; the chip's bytes are read as its replies and paired with the frames by the
// session record's rules (session/session_record.h), which also knows the chip's state. One line
// a frame, a reply and a skip (or one JSON object each), those of a few milliseconds written
// together (kFlushMs), the summary at the end (Ctrl+C); with
// --log the session is also appended as a LOG.txt block with the time of every record, which
// --replay can send again and the console's timeline can open; of a frame's replies it holds as
// many as a reading of the file keeps (log/log_reader.h), and the summary says how many more came.
// Of the replies that answer no frame (a chip flooding the line) the record keeps the newest
// kKeptStrays and counts the rest. Without the chip's line no answer is awaited, and the summary
// counts the frames only.
//
// The devices are opened read-only: nothing is ever written to them. A device that goes away
// ends the run (exit 3) after its summary.

#include "say/link_framer.h"
#include "say/say_options.h"
#include "say/say_output.h"
#include "serial/reply_interpreter.h"
#include "session/session_record.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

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
    qint64 unloggedReplies = 0; // beyond what the log keeps of a frame
};

class ListenRun : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kKeptStrays = 4096;
    // The lines told are written at most this long after the first of them, or at once when they
    // are this many bytes.
    static constexpr int kFlushMs = 20;
    static constexpr qsizetype kFlushBytes = 64 * 1024;
    // After Ctrl+C the lines are read until a tick goes by without a byte, for at most
    // kDrainTicks ticks.
    static constexpr int kDrainTickMs = 5;
    static constexpr int kDrainTicks = 40;

    ListenRun(const Options& options, Output& output, QObject* parent = nullptr);
    ~ListenRun() override;

    // Opens the devices read-only (and the log file); false with the reason told on stderr.
    bool start();
    // Ctrl+C: what the lines still carry is read (for a few milliseconds at most), what is held
    // is told, then the summary. A second call ends it at once.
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
    void flush();
    void drainTick();
    void frameFound(const LinkFramer::Event& event);
    void skipped(const LinkFramer::Event& event);
    void replyFound(const ReplyReader::Event& event);
    void replyLine(const serial::ReplyLine& line, const QByteArray& utf8, session::Micros at);
    void schedule();
    void print(const QString& lines) { m_lines += lines.toUtf8(); } // written at the end of handle()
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
    QByteArray m_lines; // UTF-8, told by the events in hand, not yet written
    struct CodeLine {
        std::optional<serial::ReplyLine> line;
        QByteArray utf8; // its text
    };
    std::array<CodeLine, 256> m_codeLines; // of each code alone, once made
    qsizetype m_pairedIndex = -1;          // the frame the last reply went to, and its end on the wire
    session::Micros m_pairedEnd = 0;
    // The last reply line's time and pairing, as text: the replies of one read share them.
    session::Micros m_stampAt = -1;
    QByteArray m_stamp;
    qsizetype m_pairTextIndex = -1;
    QByteArray m_pairText;
    QTimer m_flush;
    QTimer m_drain; // after Ctrl+C
    bool m_readSinceTick = false;
    int m_drainTicks = 0;
    QTimer m_deadline;
    session::Micros m_deadlineAt = 0; // when it fires, while it is active
    qint64 m_wallStartMs = 0;
    std::unique_ptr<core::RegularFile> m_log;
    qsizetype m_loggedReplies = 0; // of the newest frame; the log keeps as many as a reading does
    bool m_finished = false;
};

} // namespace say
