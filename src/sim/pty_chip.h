#pragma once
// The virtual chip behind a pseudo terminal: whoever opens slavePath() (the console's
// QSerialPort, or any other program) talks to it as to a chip on a serial line. Everything runs
// on the event loop of the thread the object lives in: the master is read through a socket
// notifier, written without blocking, and the chip's deadlines are met with a single-shot timer.
// The chip's clock is real elapsed time multiplied by the time scale. open() and everything else
// are called on the object's own thread.
//
// The bytes take the time a serial line takes: ten bits a byte at the speed the other end set on
// the terminal (its termios, as QSerialPort sets it), in chip time. A byte written reaches the
// chip when its stop bit has passed, and the chip's replies leave at the same pace, so a frame is
// answered only after its wire time. The chip may have a speed of its own (setBaudRate()); when
// it differs from the terminal's, each side reads the other's bytes at the wrong speed and gets
// garbage (line_sampling.h). Bytes a test injects and sends with pump() go out at once, a flood
// beyond what any line carries.
//
// With a voice (enableVoice()) the chip speaks: its texts are synthesized and played, and it is
// busy exactly while the sound plays (or, muted or faster than real time, while the sound would
// play, divided by the time scale). The voice is made when the chip first has something to say;
// when it cannot be made, the chip says so once and goes on silently with its estimated timing.

#include "sim/chip_voice.h"
#include "sim/virtual_chip.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace sim {

class PtyChip : public QObject {
    Q_OBJECT
public:
    // Bytes that the chip has sent but nobody has read are kept up to this much; what comes
    // after is lost, as on a UART whose receiver never reads. It bounds memory when a garbage
    // burst meets an absent host.
    static constexpr qsizetype kMaxUnsentBytes = 1 << 20;
    // Keeps chip time in milliseconds far from overflow over any run.
    static constexpr double kMaxTimeScale = 1e6;

    explicit PtyChip(QObject* parent = nullptr);
    explicit PtyChip(VirtualChip::Options options, QObject* parent = nullptr);
    ~PtyChip() override;

    // Creates the pseudo terminal and powers the chip on (it sends 0x4A). False with a reason
    // when the system refuses a pseudo terminal.
    bool open(QString* error);
    void close();
    bool isOpen() const;
    QString slavePath() const; // "/dev/pts/N" (Windows: "\\.\pipe\tqx-chip-…") while open, empty otherwise

    // Chip time = real elapsed time × scale; values ≤ 0 are ignored, larger than kMaxTimeScale taken as it.
    // May change while open. With a scale above 1 the frame stall timeout stays at 100 ms of real time.
    void setTimeScale(double scale);
    double timeScale() const;
    qint64 chipNowMs() const;

    // Direct access for tests and demos (faults, cache, state). Call pump() after changing it
    // so that what it queued is sent and its new deadline is kept.
    VirtualChip& chip();
    const VirtualChip& chip() const;
    void pump();

    // The chip's own line speed; 0 (the default) takes whatever the terminal is set to.
    void setBaudRate(int baud);
    // The terminal's speed as its other end set it; 38400 for a pty nobody set.
    int lineBaudRate() const;

    qsizetype unsentBytes() const;

    // Gives the chip a voice, made by the factory (the voice module unless a test says
    // otherwise) when the chip first has something to say, owned by the chip, on its thread; its
    // time scale follows the chip's. Call before open() or while the chip is still idle (what the
    // chip was told before is not the voice's to know).
    void enableVoice(ChipVoiceOptions options, ChipVoiceFactory factory);
    ChipVoice* voice() const; // nullptr until made

Q_SIGNALS:
    void frameReceived(const QByteArray& frame, sim::VirtualChip::FrameOutcome outcome);
    void bytesSent(const QByteArray& bytes);
    void stopped();
    // Said once each: the voice could not be made, no audio output, a WAV file not written, ...
    void voiceNotice(const QString& text);
    // A WAV file asked for is missing or not whole, each time (voiceNotice says the first once).
    void wavFailed(const QString& reason);

private:
    struct WireByte {
        char value;
        qint64 dueNs; // chip time at which it has crossed the line
    };

    void readMaster();
    // Takes the chip's output onto the line and keeps its deadlines.
    void step();
    qint64 chipNowNs() const;
    // Puts `bytes` on the line after what is on it: read at `readBaud` from a sender at `sentBaud`.
    void putOnLine(std::deque<WireByte>& line, qint64& freeNs, QByteArrayView bytes, int sentBaud,
                   int readBaud) const;
    void deliverInbound();
    void deliverOutbound();
    void writeMaster();
    void onDeadline();
    void schedule();
    // The next deadline, `realNs` from now (at once when 0 or less), or none.
    void armDeadline(qint64 realNs);
    void disarmDeadline();
    void fail();
    void releaseDevice();
    void forwardToVoice();
    bool makeVoice();

    VirtualChip m_chip;
    int m_master = -1;
    // Held open for the life of the pty: when the last slave descriptor closes, the master
    // reads EIO until someone opens the slave again, and the console opens and closes it at will.
    int m_slave = -1;
    QString m_slavePath;
    // Windows: the named pipe in place of the pty (pty_chip_win.cpp).
    std::shared_ptr<void> m_line;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QTimer* m_deadlineTimer = nullptr;
    // POSIX: a timerfd keeps the deadlines to the nanosecond (a QTimer counts whole milliseconds,
    // ten seconds of the chip's time at a time scale of 10000).
    int m_deadlineFd = -1;
    QSocketNotifier* m_deadlineNotifier = nullptr;
    QByteArray m_unsent;
    QList<QPair<QByteArray, VirtualChip::FrameOutcome>> m_frames; // collected during receive

    ChipVoiceOptions m_voiceOptions;
    ChipVoiceFactory m_voiceFactory; // empty once used
    std::unique_ptr<ChipVoice> m_voice;

    int m_baud = 0;                  // the chip's own speed, 0: the terminal's
    std::deque<WireByte> m_inbound;  // written by the other end, not yet at the chip
    std::deque<WireByte> m_outbound; // sent by the chip, not yet across the line
    qint64 m_inboundFreeNs = 0;      // when the line towards the chip falls idle
    qint64 m_outboundFreeNs = 0;

    QElapsedTimer m_clock;
    qint64 m_chipBaseNs = 0; // chip time when m_clock was last started
    double m_scale = 1.0;
};

} // namespace sim
