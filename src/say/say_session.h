#pragma once
// One run of tqx-say against a chip on a serial link: the frames go out one at a time, each
// when the chip has answered what it owes for the one before (say_steps.h); the replies are
// gathered into bursts and read as the console reads them. Every wait is bounded by the
// timeout: a reply the chip owes at once within --timeout, the idle reply after a text within
// --timeout plus the time the text may take to speak.
//
// Texts come in with addText (from the arguments and standard input, in order) and are cut by
// the console's size rule into frames as they are needed; endOfInput says no more will come.
// With --cache-store the texts are one text, stored from the given segment on once the input
// has ended.

#include "say/say_options.h"
#include "say/say_steps.h"
#include "session/session_record.h"
#include "text/conversion_table.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>

namespace serial {
class BurstGatherer;
class SerialLink;
} // namespace serial

namespace say {

class Output;

// Exit status of tqx-say.
enum ExitCode {
    kExitDone = 0,       // every frame accepted (and, with --wait idle, spoken)
    kExitChip = 1,       // the chip refused a frame or did not answer in time
    kExitUsage = 2,      // the command line made no sense
    kExitPort = 3,       // the port could not be opened, or the device went away
    kExitInterrupt = 130 // Ctrl+C (SIGINT) or SIGTERM, after the stop frame
};

class Session : public QObject {
    Q_OBJECT
public:
    // chipTimeScale: how much faster than real time the chip's clock runs (the virtual chip's
    // --time-scale), which shortens the time a text may take to speak.
    Session(serial::SerialLink& link, const Options& options, text::ConversionTable table, Output& output,
            double chipTimeScale = 1.0, QObject* parent = nullptr);
    ~Session() override;

    // Markup frames and any single frame of the options go first.
    void start();
    void addText(const QString& text);
    void endOfInput();
    // Ctrl+C: the stop frame goes out, then the run ends (at once on a second interrupt).
    void interrupt();

    qsizetype queuedChars() const { return m_queuedChars; }

    // Texts queued beyond this many characters pause the reading of standard input.
    static constexpr qsizetype kQueueHigh = 1 << 20;

Q_SIGNALS:
    void finished(int exitCode);
    // The queue fell below kQueueHigh / 2: more input is welcome.
    void queueLow();

private:
    enum class Wait { Nothing, Answer, StatusAnswer, Idle, Stopped };

    void pump();
    std::optional<Step> nextStep();
    std::optional<Step> nextTextStep();
    bool storeTexts();
    void send(const Step& step);
    void burstComplete();
    void onReply(std::uint8_t code);
    void answered();
    void expired();
    std::optional<QByteArray> encode(QStringView piece); // nullopt: told, finished
    void finish(int code, const QString& reason = QString());
    // The frame goes into the session record and to the output, then to the link.
    bool write(const QByteArray& frame);
    session::Micros now() const { return m_clock.nsecsElapsed() / 1000; }

    serial::SerialLink& m_link;
    Options m_options;
    text::ConversionTable m_table;
    Output& m_output;
    double m_timeScale;
    std::unique_ptr<serial::BurstGatherer> m_bursts;
    QTimer m_timer;
    QElapsedTimer m_clock;
    // Every frame and reply of the run, paired: the JSON lines' "frame" and "ms" and the summary.
    session::SessionRecord m_record;

    QList<Step> m_steps;     // ready to go, in order
    QStringList m_texts;     // not yet cut into frames
    qsizetype m_textPos = 0; // characters of m_texts.first() already sent
    qsizetype m_queuedChars = 0;
    bool m_inputEnded = false;
    bool m_cachePlayQueued = false;
    int m_storedChars = -1; // characters stored by --cache-store in this run

    Step m_current;
    Wait m_wait = Wait::Nothing;
    bool m_finished = false;
};

} // namespace say
