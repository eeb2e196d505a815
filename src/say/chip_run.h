#pragma once
// What tqx-say's two drivers of the chip (text_run.h, replay_run.h) do alike: the link,
// its replies gathered into bursts and read as the console reads them, one timer for the wait in
// hand, the device going away (a port failure), and Ctrl+C — the stop frame goes out and its
// answer is awaited a short while, a second Ctrl+C ends the run at once.

#include "say/say_options.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

namespace serial {
class BurstGatherer;
class SerialLink;
struct ReplyLine;
} // namespace serial

namespace say {

// Exit status of tqx-say.
enum ExitCode {
    kExitDone = 0,       // every frame accepted (and, with --wait idle, spoken)
    kExitChip = 1,       // the chip refused a frame or did not answer in time
    kExitUsage = 2,      // the command line made no sense
    kExitPort = 3,       // the port could not be opened, or the device went away
    kExitInterrupt = 130 // Ctrl+C (SIGINT) or SIGTERM, after the stop frame
};

class InterruptSignals;
class Output;

class ChipRun : public QObject {
    Q_OBJECT
public:
    ~ChipRun() override;

    // Ctrl+C: the stop frame goes out, then the run ends (at once on a second interrupt).
    void interrupt();

Q_SIGNALS:
    void finished(int exitCode);

protected:
    // chipTimeScale: how much faster than real time the chip's clock runs (the virtual chip's
    // --time-scale), which shortens the time a text may take to speak.
    ChipRun(serial::SerialLink& link, const Options& options, Output& output, double chipTimeScale,
            QObject* parent);

    // Whether the stop frame has gone out (and the run waits for its answer).
    virtual bool stopping() const = 0;
    // Waits for the stop frame's answer from now on and sends it, each driver its own way.
    virtual void sendStop(const QByteArray& stop) = 0;
    // All lines of a burst, before any of them moves the run on.
    virtual void burstRead(const QList<serial::ReplyLine>& lines) = 0;
    // One line of a burst, in order, while the run goes on.
    virtual void replied(const serial::ReplyLine& line) = 0;
    virtual void expired() = 0;
    virtual void finish(int code, const QString& reason = QString()) = 0;

    // The start of finish(): false when the run has already finished; else the wait is over.
    bool finishing();
    // While stopping: the stop frame's answer (41 or 45) ends the run.
    void stopAnswered(std::uint8_t code);
    // While stopping: no answer to the stop frame in time ends the run.
    void stopUnanswered();

    serial::SerialLink& m_link;
    Options m_options;
    Output& m_output;
    double m_timeScale;
    std::unique_ptr<serial::BurstGatherer> m_bursts;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_finished = false;

private:
    void burstComplete();
};

// Ctrl+C and SIGTERM, as `interrupts` catches them, stop `run` (and any wait of the output).
void stopOnInterrupt(InterruptSignals& interrupts, Output& output, ChipRun& run);

} // namespace say
