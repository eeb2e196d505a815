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

QString seconds(session::Micros at)
{
    return QString::number(double(at) / 1e6, 'f', 3);
}

void complain(const QString& what)
{
    std::fprintf(stderr, "tqx-say: %s\n", what.toUtf8().constData());
}

} // namespace

ListenRun::ListenRun(const Options& options, Output& output, QObject* parent)
    : QObject(parent), m_options(options), m_output(output)
{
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
    m_framer.add(bytes, now());
    handle();
    schedule();
}

void ListenRun::chipBytes()
{
    const QByteArray bytes = m_chip->readAll();
    if (bytes.isEmpty())
        return;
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
}

void ListenRun::frameFound(const LinkFramer::Event& event)
{
    const QByteArray& frame = event.bytes;
    const session::Micros wireEnd = event.atUs;
    const session::Micros sent =
        std::max<session::Micros>(0, wireEnd - session::lineMicros(frame.size(), m_options.baudRate));
    const qint64 wall = wallOf(sent);
    const qsizetype index =
        m_record.sent(frame, sent, wall, wireEnd, text::frameTextOf(frame).left(session::kLabelUnits));
    const QString what = text::frameDescription(frame);
    const QString shown = text::withStandIns(text::frameTextOf(frame));
    if (m_options.json) {
        m_output.print(QStringLiteral("{\"t\":%1,\"frame\":%2,\"bytes\":\"%3\",\"what\":%4,\"text\":%5}\n")
                           .arg(QString::number(double(wireEnd) / 1e3, 'f', 3))
                           .arg(index + 1)
                           .arg(hexOf(frame), jsonString(what), jsonString(shown)));
    } else {
        m_output.print(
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
        m_output.print(QStringLiteral("{\"t\":%1,\"skipped\":\"%2\",\"bytes\":%3,\"why\":\"%4\"}\n")
                           .arg(QString::number(double(event.atUs) / 1e3, 'f', 3), hexOf(event.bytes, 4096))
                           .arg(event.bytes.size())
                           .arg(QLatin1String(skipName(event.skip))));
    else
        m_output.print(QStringLiteral("%1 skipped %2 %3 (%4): %5\n")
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
            m_output.print(
                QStringLiteral("{\"t\":%1,\"undecodable\":\"%2\"}\n")
                    .arg(QString::number(double(event.atUs) / 1e3, 'f', 3), hexOf(event.bytes, 4096)));
        else
            m_output.print(
                QStringLiteral("%1 <---- %2 %3 that no reply is: %4\n")
                    .arg(seconds(event.atUs))
                    .arg(event.bytes.size())
                    .arg(event.bytes.size() == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"),
                         hexOf(event.bytes, kShownBytes)));
        return;
    }
    m_counts.replyBytes += event.bytes.size();
    for (const serial::ReplyLine& line : serial::interpretBurst(event.bytes, QString())) {
        const qsizetype index = m_record.replied(line.code, event.atUs);
        std::optional<Pairing> pairing;
        if (index >= 0) {
            const session::Frame f = m_record.frame(index);
            pairing = Pairing{index + 1, double(event.atUs - f.wireEnd.value_or(f.sent)) / 1000.0};
        }
        if (m_options.json) {
            m_output.reply(line, pairing, event.atUs * 1000);
        } else {
            const QString to = pairing ? QStringLiteral("  (frame %1, %2 ms)")
                                             .arg(pairing->frame)
                                             .arg(QString::number(pairing->ms, 'f', 1))
                                       : QString();
            m_output.print(seconds(event.atUs) + u' ' + line.line + to + u'\n');
        }
        if (++m_loggedReplies <= core::LogReader::kMaxKeptReplies)
            logLine(line.line + QStringLiteral("\r\n"), wallOf(event.atUs));
    }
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
    const qint64 ms = std::clamp<qint64>((*next - now() + 999) / 1000, 0, INT_MAX);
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
    finish(kExitDone);
}

void ListenRun::finish(int code)
{
    if (std::exchange(m_finished, true))
        return;
    m_deadline.stop();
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
        m_output.print(
            QStringLiteral("{\"listened\":{\"frames\":%1,\"skippedBytes\":%2,\"skips\":%3,"
                           "\"cutFrames\":%4,\"undecodableBytes\":%5,\"wrongSpeed\":%6,\"chip\":%7}}\n")
                .arg(m_record.size())
                .arg(m_counts.skippedBytes)
                .arg(m_counts.skips)
                .arg(m_counts.cutFrames)
                .arg(m_counts.undecodableBytes)
                .arg(wrongSpeed ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(replies ? jsonString(state) : QStringLiteral("null")));
    } else {
        complain(replies ? session::summaryLine(summary)
                 : m_record.size() == 1
                     ? QCoreApplication::translate("tqx-say", "1 frame")
                     : QCoreApplication::translate("tqx-say", "%1 frames").arg(m_record.size()));
        complain(listened);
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
