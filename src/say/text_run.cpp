#include "say/text_run.h"

#include "protocol/frame.h"
#include "protocol/reply_codes.h"
#include "say/say_output.h"
#include "serial/burst_gatherer.h"
#include "serial/reply_interpreter.h"
#include "serial/serial_link.h"
#include "session/session_summary.h"
#include "text/encoder.h"
#include "text/frame_cut.h"

#include <QCoreApplication>
#include <QDateTime>

#include <climits>
#include <cstdio>

namespace say {

namespace {

// The idle reply after a text may come as late as the text takes to speak: counted generously
// as a second a character, which the slowest speed of the chip stays well within.
constexpr qint64 kSpeechMsPerChar = 1000;

QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 6) + QStringLiteral(" s");
}

} // namespace

TextRun::TextRun(serial::SerialLink& link, const Options& options, text::ConversionTable table,
                 Output& output, double chipTimeScale, QObject* parent)
    : ChipRun(link, options, output, chipTimeScale, parent), m_table(std::move(table)),
      // A frame is unanswered as tqx-say counts it: when its reply has not come within --timeout.
      m_record(session::Micros(options.timeoutMs) * 1000)
{
    // A virtual chip at --time-scale takes its bytes that much faster.
    m_record.setTimeScale(chipTimeScale);
    m_clock.start();
    m_gap.setSingleShot(true);
    m_gap.setTimerType(Qt::PreciseTimer);
    connect(&m_gap, &QTimer::timeout, this, &TextRun::pump);
}

TextRun::~TextRun() = default;

void TextRun::addSteps(const QList<Step>& steps)
{
    m_steps << steps;
    pump();
}

void TextRun::start()
{
    for (const QByteArray& tag : m_options.markupTags)
        m_steps << markupStep(tag);
    if (m_options.frame)
        m_steps << stepForFrame(*m_options.frame);
    QTimer::singleShot(0, this, &TextRun::pump);
}

void TextRun::addText(const QString& text)
{
    if (text.isEmpty())
        return;
    // A line break goes to the chip as CR LF, as the console sends it.
    QString crlf = text;
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    m_queuedChars += crlf.size();
    m_texts << crlf;
    pump();
}

void TextRun::endOfInput()
{
    m_inputEnded = true;
    pump();
}

void TextRun::sendStop(const QByteArray& stop)
{
    m_wait = Wait::Stopped;
    m_current = stepForFrame(stop);
    write(m_current.frame);
}

void TextRun::pump()
{
    if (m_finished)
        return;
    switch (m_wait) {
    case Wait::Answer:
    case Wait::StatusAnswer:
    case Wait::Stopped:
        return;
    case Wait::Idle: {
        // The last frame need not be spoken to the end with --wait accepted.
        const bool more =
            !m_steps.isEmpty() || !m_texts.isEmpty() || (m_options.cachePlayTimes && !m_cachePlayQueued);
        if (m_options.wait == WaitFor::Accepted && m_inputEnded && !more)
            finish(kExitDone);
        return;
    }
    case Wait::Nothing:
        break;
    }
    // A --frames file's wait: the next frame goes no earlier (its answer came first).
    if (m_gap.isActive())
        return;
    if (const std::optional<Step> step = nextStep()) {
        // A repeated frame goes again before the frames after it.
        if (step->repeat != 1) {
            Step again = *step;
            again.repeat = step->repeat == 0 ? 0 : step->repeat - 1;
            m_steps.prepend(again);
        }
        if (step->waitMs > 0)
            m_gap.start(step->waitMs);
        send(*step);
    } else if (m_inputEnded) {
        finish(kExitDone);
    }
}

std::optional<Step> TextRun::nextStep()
{
    if (!m_steps.isEmpty())
        return m_steps.takeFirst();
    if (m_options.cacheStoreSegment) {
        // The whole input is one text for the cache, stored once it is complete.
        if (!m_inputEnded || (!m_texts.isEmpty() && !storeTexts()))
            return std::nullopt;
        if (!m_steps.isEmpty())
            return m_steps.takeFirst();
    } else if (std::optional<Step> step = nextTextStep()) {
        return step;
    }
    if (m_inputEnded && m_options.cachePlayTimes && !m_cachePlayQueued) {
        m_cachePlayQueued = true;
        const int perPlay = m_storedChars >= 0 ? m_storedChars : frame::kSerialMaxTextBytes;
        return cachePlayStep(*m_options.cachePlayTimes, m_options.encoding, perPlay);
    }
    return std::nullopt;
}

std::optional<Step> TextRun::nextTextStep()
{
    if (m_texts.isEmpty())
        return std::nullopt;
    // Texts are never empty (addText drops those), so the first always has a frame to give.
    const QStringView rest = QStringView(m_texts.first()).sliced(m_textPos);
    const int n = text::nextFrameLength(rest, frame::kSerialMaxTextBytes, m_options.encoding);
    const std::optional<QByteArray> bytes = encode(rest.first(n));
    if (!bytes)
        return std::nullopt;
    m_textPos += n;
    if (m_textPos == m_texts.first().size()) {
        m_texts.removeFirst();
        m_textPos = 0;
    }
    m_queuedChars -= n;
    if (m_queuedChars < kQueueHigh / 2)
        Q_EMIT queueLow();
    return synthesisStep(m_options.encoding, *bytes, n);
}

std::optional<QByteArray> TextRun::encode(QStringView piece)
{
    const text::EncodeResult encoded =
        text::encodeText(piece, m_options.encoding, frame::kSerialMaxTextBytes, m_table);
    if (encoded.status == text::EncodeResult::Status::Ok)
        return encoded.bytes;
    finish(kExitChip,
           QCoreApplication::translate(
               "tqx-say", "the text cannot be converted: %1 has no record for one of its characters")
               .arg(QString::fromLatin1(text::kTableFileName)));
    return std::nullopt;
}

bool TextRun::storeTexts()
{
    const QString all = m_texts.join(QStringLiteral("\r\n"));
    m_texts.clear();
    m_queuedChars = 0;
    const int first = *m_options.cacheStoreSegment;
    int segment = first;
    QList<Step> stores;
    for (QStringView rest(all); !rest.isEmpty(); ++segment) {
        if (segment >= frame::kCacheSegments) {
            finish(kExitUsage,
                   QCoreApplication::translate("tqx-say", "the text needs more cache segments than %1 to %2")
                       .arg(first)
                       .arg(frame::kCacheSegments - 1));
            return false;
        }
        const int n = text::nextFrameLength(rest, frame::kSerialMaxTextBytes, m_options.encoding);
        const std::optional<QByteArray> bytes = encode(rest.first(n));
        if (!bytes)
            return false;
        stores << cacheStoreStep(segment, *bytes);
        rest = rest.sliced(n);
    }
    m_storedChars = int(all.size());
    m_steps << stores;
    return true;
}

void TextRun::send(const Step& step)
{
    m_current = step;
    m_wait = Wait::Answer;
    if (!write(step.frame)) {
        finish(kExitPort,
               QCoreApplication::translate("tqx-say", "could not write to %1").arg(m_link.device()));
        return;
    }
    m_timer.start(m_options.timeoutMs);
}

bool TextRun::write(const QByteArray& frame)
{
    const session::Micros at = now();
    m_record.sentOnLine(frame, at, QDateTime::currentMSecsSinceEpoch(), m_options.baudRate);
    m_output.sent(frame);
    return m_link.write(frame);
}

void TextRun::burstRead(const QList<serial::ReplyLine>& lines)
{
    // All lines of a burst are printed before any of them moves the run on, so a frame sent in
    // answer to the first never stands between the two lines of one burst.
    const session::Micros at = now();
    const qint64 printedAt = m_output.now(); // one time for every line of the burst
    for (const serial::ReplyLine& line : lines) {
        const qsizetype index = m_record.replied(line.code, at);
        std::optional<Pairing> pairing;
        if (index >= 0) {
            const session::Frame f = m_record.frame(index);
            pairing = Pairing{index + 1, double(at - f.wireEnd.value_or(f.sent)) / 1000.0};
        }
        m_output.reply(line, pairing, printedAt);
    }
}

void TextRun::replied(const serial::ReplyLine& line)
{
    onReply(line.code);
}

void TextRun::onReply(std::uint8_t code)
{
    switch (m_wait) {
    case Wait::Answer:
        if (code == reply::kReceiveFailed) {
            finish(kExitChip,
                   QCoreApplication::translate("tqx-say", "the chip refused the frame (45  接收失败)"));
            return;
        }
        if (m_current.answer == Answer::Version ? code == reply::kVersion : code == reply::kReceived) {
            if (m_current.answer == Answer::Status) {
                m_wait = Wait::StatusAnswer;
                m_timer.start(m_options.timeoutMs);
                return;
            }
            answered();
        }
        return;
    case Wait::StatusAnswer:
        if (code == reply::kPlaying || code == reply::kIdle)
            answered();
        return;
    case Wait::Idle:
        if (code == reply::kIdle) {
            m_timer.stop();
            m_wait = Wait::Nothing;
            pump();
        }
        return;
    case Wait::Stopped:
        stopAnswered(code);
        return;
    case Wait::Nothing:
        return;
    }
}

void TextRun::answered()
{
    m_timer.stop();
    if (!m_current.speaks) {
        m_wait = Wait::Nothing;
        pump();
        return;
    }
    m_wait = Wait::Idle;
    const qint64 speech = qint64(double(m_current.speechChars) * kSpeechMsPerChar / m_timeScale);
    m_timer.start(int(std::min<qint64>(m_options.timeoutMs + speech, INT_MAX)));
    pump();
}

void TextRun::expired()
{
    switch (m_wait) {
    case Wait::Answer:
    case Wait::StatusAnswer:
        finish(kExitChip, QCoreApplication::translate("tqx-say", "no answer from the chip within %1")
                              .arg(seconds(m_options.timeoutMs)));
        return;
    case Wait::Idle:
        finish(kExitChip, QCoreApplication::translate(
                              "tqx-say", "the chip took the text but did not report idle in time"));
        return;
    case Wait::Stopped:
        stopUnanswered();
        return;
    case Wait::Nothing:
        return;
    }
}

void TextRun::finish(int code, const QString& reason)
{
    if (!finishing())
        return;
    if (!reason.isEmpty())
        std::fprintf(stderr, "tqx-say: %s\n", reason.toUtf8().constData());
    m_record.expire(now());
    const session::Summary summary = session::summarize(m_record);
    m_output.summary(summary);
    if (m_options.summary && !m_options.json)
        std::fprintf(stderr, "tqx-say: %s\n", session::summaryLine(summary).toUtf8().constData());
    Q_EMIT finished(code);
}

} // namespace say
