#include "say/listen_run.h"

#include "files/regular_file.h"
#include "log/frame_record.h"
#include "log/log_export.h"
#include "log/log_reader.h"
#include "say/chip_run.h"
#include "serial/pty_port.h"
#include "serial/reply_interpreter.h"
#include "session/chip_status.h"
#include "session/session_summary.h"
#include "text/frame_c_array.h"
#include "text/gbk.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSerialPort>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>

namespace say {

namespace {

constexpr qsizetype kShownBytes = 16; // of skipped bytes, in a line

QString hexOf(QByteArrayView bytes, qsizetype most = -1)
{
    const bool cut = most >= 0 && bytes.size() > most;
    QString out = core::hexItems(cut ? bytes.first(most) : bytes, QString()).trimmed();
    return cut ? out + QStringLiteral(" …") : out;
}

const char* skipName(LinkFramer::Skip why)
{
    switch (why) {
    case LinkFramer::Skip::Garbage:
        return "garbage";
    case LinkFramer::Skip::CutFrame:
        return "cut frame";
    case LinkFramer::Skip::FalseStart:
        return "false start";
    }
    return "";
}

// Text of a number, appended without QString's formatting, as a line full of replies gives
// thousands of lines a second.
void appendNumber(QByteArray& out, qint64 value, int digits = 1)
{
    char buffer[24];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    for (qsizetype n = r.ptr - buffer; n < digits; ++n)
        out += '0';
    out.append(buffer, r.ptr - buffer);
}

// Seconds with three decimals.
void appendSeconds(QByteArray& out, session::Micros at)
{
    appendNumber(out, at / 1'000'000);
    out += '.';
    appendNumber(out, at / 1000 % 1000, 3);
}

QString seconds(session::Micros at)
{
    QByteArray text;
    appendSeconds(text, at);
    return QString::fromLatin1(text);
}

void complain(const QString& what)
{
    std::fprintf(stderr, "tqx-say: %s\n", what.toUtf8().constData());
}

} // namespace

ListenRun::ListenRun(const Options& options, Output& output, QObject* parent)
    : QObject(parent), m_options(options), m_output(output)
{
    m_record.keepStrays(kKeptStrays);
    m_drain.setInterval(kDrainTickMs);
    connect(&m_drain, &QTimer::timeout, this, &ListenRun::drainTick);
    m_flush.setSingleShot(true);
    m_flush.setInterval(kFlushMs);
    connect(&m_flush, &QTimer::timeout, this, &ListenRun::flush);
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        const session::Micros at = now();
        m_framer.advance(at);
        m_replies.advance(at);
        handle();
        if (m_options.listenReplies)
            m_record.expire(at);
        schedule();
    });
    m_wallStartMs = QDateTime::currentMSecsSinceEpoch() - m_output.now() / 1'000'000;
}

ListenRun::~ListenRun() = default;

bool ListenRun::start()
{
    if (!openDevice(m_board, *m_options.listen, true))
        return false;
    if (m_options.listenReplies && !openDevice(m_chip, *m_options.listenReplies, false))
        return false;
    if (m_options.listenLog) {
        // Appended to as the console appends to its LOG.txt; a FIFO, a device or a folder is no log.
        m_log = std::make_unique<core::RegularFile>(core::RegularFile::open(
            *m_options.listenLog, core::RegularFile::Links::Follow, core::RegularFile::Writes::Appending));
        if (!m_log->isOpen()) {
            complain(QCoreApplication::translate("tqx-say", "cannot write %1: %2")
                         .arg(*m_options.listenLog, m_log->reason()));
            return false;
        }
        writeLog(core::exportBlockPrefix());
    }
    return true;
}

bool ListenRun::openDevice(QIODevice*& port, const QString& path, bool frames)
{
    // Read-only: the tap must never put a byte on the board's line. A pseudo terminal is opened
    // as the console opens one, with no lock file in the system's lock folder.
    if (serial::PtyPort::isPseudoTerminal(path)) {
        auto* pty = new serial::PtyPort(this);
        port = pty;
        QString reason;
        if (!pty->open(path, m_options.baudRate, &reason, QIODevice::ReadOnly)) {
            complain(QCoreApplication::translate("tqx-say", "cannot open %1: %2").arg(path, reason));
            return false;
        }
        connect(pty, &serial::PtyPort::lost, this, [this, path](const QString& why) { lost(path, why); });
    } else {
        auto* serialPort = new QSerialPort(path, this);
        port = serialPort;
        serialPort->setBaudRate(m_options.baudRate);
        serialPort->setDataBits(QSerialPort::Data8);
        serialPort->setParity(QSerialPort::NoParity);
        serialPort->setStopBits(QSerialPort::OneStop);
        serialPort->setFlowControl(QSerialPort::NoFlowControl);
        if (!serialPort->open(QIODevice::ReadOnly)) {
            complain(QCoreApplication::translate("tqx-say", "cannot open %1: %2")
                         .arg(path, serialPort->errorString()));
            return false;
        }
        connect(serialPort, &QSerialPort::errorOccurred, this,
                [this, serialPort, path](QSerialPort::SerialPortError error) {
                    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
                        lost(path, serialPort->errorString());
                });
    }
    connect(port, &QIODevice::readyRead, this, frames ? &ListenRun::boardBytes : &ListenRun::chipBytes);
    return true;
}

void ListenRun::boardBytes()
{
    const QByteArray bytes = m_board->readAll();
    if (bytes.isEmpty())
        return;
    m_readSinceTick = true;
    m_framer.add(bytes, now());
    handle();
    schedule();
}

void ListenRun::chipBytes()
{
    const QByteArray bytes = m_chip->readAll();
    if (bytes.isEmpty())
        return;
    m_readSinceTick = true;
    // A frame complete on the board's line comes before the replies read after it.
    const session::Micros at = now();
    m_framer.advance(at);
    handle();
    m_replies.add(bytes, at);
    handle();
    schedule();
}

void ListenRun::handle()
{
    for (const LinkFramer::Event& event : m_framer.take()) {
        if (event.frame)
            frameFound(event);
        else
            skipped(event);
    }
    for (const ReplyReader::Event& event : m_replies.take())
        replyFound(event);
    // What the reads of a few milliseconds told goes out in one write: a line full of replies
    // gives thousands of lines a second, and a serial adapter hands them over in hundreds of reads.
    if (m_lines.size() >= kFlushBytes)
        flush();
    else if (!m_lines.isEmpty() && !m_flush.isActive())
        m_flush.start();
}

void ListenRun::flush()
{
    m_flush.stop();
    if (m_lines.isEmpty())
        return;
    m_output.printUtf8(m_lines);
    m_lines.resize(0); // its room is kept for the next lines
}

void ListenRun::frameFound(const LinkFramer::Event& event)
{
    const QByteArray& frame = event.bytes;
    const session::Micros wireEnd = event.atUs;
    const session::Micros sent =
        std::max<session::Micros>(0, wireEnd - session::lineMicros(frame.size(), m_options.baudRate));
    const qint64 wall = wallOf(sent);
    const QString frameText = text::frameTextOf(frame);
    const qsizetype index =
        m_record.sent(frame, sent, wall, wireEnd, QStringView(frameText).left(session::kLabelUnits));
    const QString what = text::frameDescription(frame);
    const QString shown = text::withStandIns(frameText);
    if (m_options.json) {
        print(QStringLiteral("{\"t\":%1,\"frame\":%2,\"bytes\":\"%3\",\"what\":%4,\"text\":%5}\n")
                  .arg(QString::number(double(wireEnd) / 1e3, 'f', 3))
                  .arg(index + 1)
                  .arg(hexOf(frame), jsonString(what), jsonString(shown)));
    } else {
        print(
            QStringLiteral("%1 frame %2: %3  %4%5\n")
                .arg(seconds(wireEnd))
                .arg(index + 1)
                .arg(hexOf(frame), what, shown.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(shown)));
    }
    m_loggedReplies = 0;
    logLine(core::sentFrameRecord(frame, int(frame.size()), QString()), wall);
}

void ListenRun::skipped(const LinkFramer::Event& event)
{
    ++m_counts.skips;
    m_counts.skippedBytes += event.bytes.size();
    if (event.skip == LinkFramer::Skip::CutFrame)
        ++m_counts.cutFrames;
    if (m_options.json)
        print(QStringLiteral("{\"t\":%1,\"skipped\":\"%2\",\"bytes\":%3,\"why\":\"%4\"}\n")
                  .arg(QString::number(double(event.atUs) / 1e3, 'f', 3), hexOf(event.bytes, 4096))
                  .arg(event.bytes.size())
                  .arg(QLatin1String(skipName(event.skip))));
    else
        print(QStringLiteral("%1 skipped %2 %3 (%4): %5\n")
                  .arg(seconds(event.atUs))
                  .arg(event.bytes.size())
                  .arg(event.bytes.size() == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"),
                       QLatin1String(skipName(event.skip)), hexOf(event.bytes, kShownBytes)));
}

void ListenRun::replyFound(const ReplyReader::Event& event)
{
    if (!event.reply) {
        m_counts.undecodableBytes += event.bytes.size();
        if (m_options.json)
            print(QStringLiteral("{\"t\":%1,\"undecodable\":\"%2\"}\n")
                      .arg(QString::number(double(event.atUs) / 1e3, 'f', 3), hexOf(event.bytes, 4096)));
        else
            print(QStringLiteral("%1 <---- %2 %3 that no reply is: %4\n")
                      .arg(seconds(event.atUs))
                      .arg(event.bytes.size())
                      .arg(event.bytes.size() == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"),
                           hexOf(event.bytes, kShownBytes)));
        return;
    }
    m_counts.replyBytes += event.bytes.size();
    // A single code reads the same every time: its line is made once.
    if (event.bytes.size() == 1) {
        CodeLine& known = m_codeLines[std::uint8_t(event.bytes[0])];
        if (!known.line) {
            const QList<serial::ReplyLine> lines = serial::interpretBurst(event.bytes, QString());
            if (lines.size() == 1)
                known = CodeLine{lines.first(), lines.first().line.toUtf8()};
        }
        if (known.line) {
            replyLine(*known.line, known.utf8, event.atUs);
            return;
        }
    }
    for (const serial::ReplyLine& line : serial::interpretBurst(event.bytes, QString()))
        replyLine(line, line.line.toUtf8(), event.atUs);
}

void ListenRun::replyLine(const serial::ReplyLine& line, const QByteArray& utf8, session::Micros at)
{
    const qsizetype index = m_record.replied(line.code, at);
    std::optional<Pairing> pairing;
    session::Micros sinceEnd = 0;
    if (index >= 0) {
        if (index != m_pairedIndex) {
            const session::Frame f = m_record.frame(index);
            m_pairedIndex = index;
            m_pairedEnd = f.wireEnd.value_or(f.sent);
        }
        sinceEnd = at - m_pairedEnd;
        pairing = Pairing{index + 1, double(sinceEnd) / 1000.0};
    }
    if (m_options.json) {
        print(m_output.replyText(line, pairing, at * 1000));
    } else {
        // The replies of one read share its time, and those of one frame what is said of it.
        if (at != m_stampAt) {
            m_stampAt = at;
            m_stamp.resize(0);
            appendSeconds(m_stamp, at);
            m_stamp += ' ';
            m_pairText.resize(0);
        }
        m_lines += m_stamp;
        m_lines += utf8;
        if (pairing) {
            if (m_pairText.isEmpty() || index != m_pairTextIndex) {
                m_pairTextIndex = index;
                m_pairText = "  (frame ";
                appendNumber(m_pairText, pairing->frame);
                m_pairText += ", ";
                const qint64 tenths = (sinceEnd < 0 ? -sinceEnd : sinceEnd) / 100;
                if (sinceEnd < 0)
                    m_pairText += '-';
                appendNumber(m_pairText, tenths / 10);
                m_pairText += '.';
                appendNumber(m_pairText, tenths % 10);
                m_pairText += " ms)";
            }
            m_lines += m_pairText;
        }
        m_lines += '\n';
    }
    if (++m_loggedReplies <= core::LogReader::kMaxKeptReplies)
        logLine(line.line + QStringLiteral("\r\n"), wallOf(at));
    else if (m_log)
        ++m_counts.unloggedReplies;
}

void ListenRun::logLine(const QString& text, qint64 wallMs)
{
    if (!m_log)
        return;
    const QString stamp = u'[' + QDateTime::fromMSecsSinceEpoch(wallMs).toString(core::kRecordTimeFormat) +
                          QStringLiteral("] ");
    writeLog(text::toGbk(stamp + text));
}

void ListenRun::writeLog(const QByteArray& bytes)
{
    if (!m_log || m_log->append(bytes))
        return;
    // The disk is full or the file went: the listening goes on, the log is over, and that is said.
    complain(QCoreApplication::translate("tqx-say", "cannot write %1: %2; the log ends here")
                 .arg(*m_options.listenLog, m_log->reason()));
    m_log.reset();
}

void ListenRun::schedule()
{
    std::optional<session::Micros> next = m_framer.nextDeadline();
    // Without the chip's line no answer is heard, so none falls due.
    const std::optional<session::Micros> answerDue =
        m_options.listenReplies ? m_record.nextDeadline() : std::nullopt;
    for (const std::optional<session::Micros> d : {m_replies.nextDeadline(), answerDue}) {
        if (d && (!next || *d < *next))
            next = d;
    }
    if (!next) {
        m_deadline.stop();
        return;
    }
    // A line that keeps coming moves its deadline on with every read: a timer already set to
    // fire before the new deadline stays as it is, and when it fires it is set again for what is
    // then due. So the timer is set a few times a second, not at every read.
    if (m_deadline.isActive() && m_deadlineAt <= *next)
        return;
    const qint64 ms = std::clamp<qint64>((*next - now() + 999) / 1000, 0, INT_MAX);
    m_deadlineAt = now() + ms * 1000;
    m_deadline.start(int(ms));
}

void ListenRun::lost(const QString& device, const QString& reason)
{
    if (m_finished)
        return;
    complain(QCoreApplication::translate("tqx-say", "%1 went away: %2").arg(device, reason));
    finish(kExitPort);
}

void ListenRun::stop()
{
    if (m_finished)
        return;
    // A second interrupt ends it at once.
    if (m_drain.isActive()) {
        finish(kExitDone);
        return;
    }
    // What the lines carried up to the interrupt may still wait in the system: it is read and
    // told first. The run ends once the lines have given nothing for a tick, or after kDrainTicks.
    m_readSinceTick = false;
    m_drainTicks = 0;
    m_drain.start();
}

void ListenRun::drainTick()
{
    if (std::exchange(m_readSinceTick, false) && ++m_drainTicks < kDrainTicks)
        return;
    finish(kExitDone);
}

void ListenRun::finish(int code)
{
    if (std::exchange(m_finished, true))
        return;
    m_deadline.stop();
    m_drain.stop();
    for (QIODevice* port : {m_board, m_chip}) {
        if (port) {
            port->disconnect(this);
            port->close();
        }
    }
    const session::Micros at = now();
    m_framer.finish(at);
    m_replies.finish(at);
    handle();
    flush();
    const bool replies = m_options.listenReplies.has_value();
    if (replies)
        m_record.expire(at + session::kAnswerBound + 1);
    const session::Summary summary = session::summarize(m_record);
    // Without the chip's line the frames are all there is: no answer was listened for.
    const QString state =
        replies ? session::chipStateText(m_record, at)
                : QCoreApplication::translate("tqx-say", "the chip's replies were not listened to");
    const QString listened =
        QCoreApplication::translate(
            "tqx-say",
            "%1 bytes skipped in %2 places (%3 cut frames); %4 bytes from the chip were no reply; %5")
            .arg(m_counts.skippedBytes)
            .arg(m_counts.skips)
            .arg(m_counts.cutFrames)
            .arg(m_counts.undecodableBytes)
            .arg(state);
    // A line read at the wrong speed gives bytes that are no frame and no reply.
    qint64 frameBytes = 0;
    for (qsizetype i = 0; i < m_record.size(); ++i)
        frameBytes += m_record.frame(i).bytes;
    const bool wrongSpeed =
        m_counts.undecodableBytes > m_counts.replyBytes || m_counts.skippedBytes > frameBytes;
    if (m_options.json) {
        if (replies)
            m_output.summary(summary);
        m_output.print(QStringLiteral("{\"listened\":{\"frames\":%1,\"skippedBytes\":%2,\"skips\":%3,"
                                      "\"cutFrames\":%4,\"undecodableBytes\":%5,\"strayReplies\":%6,"
                                      "\"unloggedReplies\":%7,\"wrongSpeed\":%8,\"chip\":%9}}\n")
                           .arg(m_record.size())
                           .arg(m_counts.skippedBytes)
                           .arg(m_counts.skips)
                           .arg(m_counts.cutFrames)
                           .arg(m_counts.undecodableBytes)
                           .arg(m_record.strays())
                           .arg(m_counts.unloggedReplies)
                           .arg(wrongSpeed ? QStringLiteral("true") : QStringLiteral("false"))
                           .arg(replies ? jsonString(state) : QStringLiteral("null")));
    } else {
        complain(replies ? session::summaryLine(summary)
                 : m_record.size() == 1
                     ? QCoreApplication::translate("tqx-say", "1 frame")
                     : QCoreApplication::translate("tqx-say", "%1 frames").arg(m_record.size()));
        complain(listened);
        // A chip that answers more than it was asked: every reply was told above, and the counts
        // say what the record and the log did not keep.
        if (m_record.strays() > 0)
            complain(QCoreApplication::translate("tqx-say", "%1 replies answered no frame of their own")
                         .arg(m_record.strays()));
        if (m_counts.unloggedReplies > 0)
            complain(QCoreApplication::translate(
                         "tqx-say", "%1 replies were not written to %2: it keeps the first %3 of a frame")
                         .arg(m_counts.unloggedReplies)
                         .arg(*m_options.listenLog)
                         .arg(core::LogReader::kMaxKeptReplies));
    }
    if (wrongSpeed)
        complain(
            QCoreApplication::translate(
                "tqx-say",
                "many bytes could not be read as frames or replies: is %1 baud the line's speed (--baud)?")
                .arg(m_options.baudRate));
    m_log.reset();
    Q_EMIT finished(code);
}

} // namespace say
