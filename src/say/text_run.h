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

#include "say/chip_run.h"
#include "say/say_options.h"
#include "say/say_steps.h"
#include "session/session_record.h"
#include "text/conversion_table.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>

namespace say {

class TextRun : public ChipRun {
    Q_OBJECT
public:
    // chipTimeScale: see ChipRun.
    TextRun(serial::SerialLink& link, const Options& options, text::ConversionTable table, Output& output,
            double chipTimeScale = 1.0, QObject* parent = nullptr);
    ~TextRun() override;

    // Markup frames and any single frame of the options go first.
    void start();
    void addText(const QString& text);
    // Frames given whole (--frames), sent before any text, each as often as it says.
    void addSteps(const QList<Step>& steps);
    void endOfInput();

    qsizetype queuedChars() const { return m_queuedChars; }

    // Texts queued beyond this many characters pause the reading of standard input.
    static constexpr qsizetype kQueueHigh = 1 << 20;

Q_SIGNALS:
    // The queue fell below kQueueHigh / 2: more input is welcome.
    void queueLow();

private:
    enum class Wait { Nothing, Answer, StatusAnswer, Idle, Stopped };

    void pump();
    std::optional<Step> nextStep();
    std::optional<Step> nextTextStep();
    bool storeTexts();
    void send(const Step& step);
    bool stopping() const override { return m_wait == Wait::Stopped; }
    void sendStop(const QByteArray& stop) override;
    void burstRead(const QList<serial::ReplyLine>& lines) override;
    void replied(const serial::ReplyLine& line) override;
    void onReply(std::uint8_t code);
    void answered();
    void expired() override;
    std::optional<QByteArray> encode(QStringView piece); // nullopt: told, finished
    void finish(int code, const QString& reason = QString()) override;
    // The frame goes into the session record and to the output, then to the link.
    bool write(const QByteArray& frame);
    session::Micros now() const { return m_clock.nsecsElapsed() / 1000; }

    text::ConversionTable m_table;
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
    QTimer m_gap; // single shot: the least time to the next sending of a --frames file
};

} // namespace say
