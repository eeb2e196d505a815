#include "log/log_reader.h"

#include "log/frame_record.h"
#include "log/log_export.h"
#include "protocol/reply_codes.h"
#include "serial/reply_interpreter.h"
#include "text/gbk.h"

#include <QDateTime>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace core {

namespace {

const QString kHexPrefix = QStringLiteral("0x");
constexpr std::uint8_t kVersionCode = 0x53;
// The largest frame: the head, the 16-bit length and what it counts.
constexpr int kMaxFrameBytes = 3 + 0xFFFF;

struct ReplyRow {
    std::uint8_t code;
    QString text;    // "41  接收成功"
    QString meaning; // "接收成功", shared by every reply of the code (a log holds millions)
};

const QList<ReplyRow>& replyRows()
{
    static const QList<ReplyRow> rows = [] {
        QList<ReplyRow> out;
        for (int code = 0; code < 256; ++code) {
            if (const std::optional<QString> text = reply::serialText(std::uint8_t(code)))
                out << ReplyRow{std::uint8_t(code), *text, text->mid(4)};
        }
        return out;
    }();
    return rows;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// The line without the work log's time, and that time.
QStringView withoutTimestamp(QStringView line, qint64* timeMs)
{
    const std::optional<qint64> time = readTimestamp(line);
    if (!time)
        return line;
    if (timeMs)
        *timeMs = *time;
    return line.sliced(kTimestampChars);
}

QString itemError(qsizetype index)
{
    return QStringLiteral("byte %1 of the byte line is not two hex digits").arg(index + 1);
}

} // namespace

QString decodeLogLine(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return text::fromGbk(bytes);
}

namespace {

constexpr qsizetype kTimeChars = 23; // "yyyy-MM-dd HH:mm:ss.zzz"

// The 23 characters of a record's time, as milliseconds since the epoch.
std::optional<qint64> readRecordTime(QStringView time)
{
    // Digits where the pattern has them, so that "[ 2026-…" or any bracketed word is no time.
    static constexpr char kPattern[] = "dddd-dd-dd dd:dd:dd.ddd";
    if (time.size() != kTimeChars)
        return std::nullopt;
    for (qsizetype i = 0; i < kTimeChars; ++i) {
        const QChar c = time[i];
        if (kPattern[i] == 'd' ? !c.isDigit() || c.unicode() > '9' : c.unicode() != char16_t(kPattern[i]))
            return std::nullopt;
    }
    const QDateTime at = QDateTime::fromString(time.toString(), kRecordTimeFormat);
    if (!at.isValid())
        return std::nullopt;
    return at.toMSecsSinceEpoch();
}

} // namespace

std::optional<qint64> readTimestamp(QStringView line)
{
    if (line.size() < kTimestampChars || line[0] != u'[' || line[24] != u']' || line[25] != u' ')
        return std::nullopt;
    return readRecordTime(line.sliced(1, kTimeChars));
}

std::optional<qint64> readUnansweredLine(QStringView line)
{
    if (line.size() != kUnansweredLead.size() + kTimeChars + kNoteEnd.size() ||
        !line.startsWith(kUnansweredLead) || !line.endsWith(kNoteEnd))
        return std::nullopt;
    return readRecordTime(line.sliced(kUnansweredLead.size(), kTimeChars));
}

std::optional<QString> readNotSentLine(QStringView line)
{
    if (!line.startsWith(kNoteStart + kNotSentLead) || !line.endsWith(kNoteEnd) ||
        line.size() < kNoteStart.size() + kNotSentLead.size() + kNoteEnd.size())
        return std::nullopt;
    return line.sliced(kNoteStart.size(), line.size() - kNoteStart.size() - kNoteEnd.size()).toString();
}

std::optional<LoggedReply> readReplyLine(QStringView line)
{
    if (!line.startsWith(serial::kSerialReplyLead))
        return std::nullopt;
    QStringView rest = line.sliced(serial::kSerialReplyLead.size());
    if (rest.startsWith(kHexPrefix))
        rest = rest.sliced(kHexPrefix.size());
    for (const ReplyRow& row : replyRows()) {
        if (!rest.startsWith(row.text))
            continue;
        // "41  " and then the meaning; the version's meaning goes on with "：" and the text.
        const QStringView after = rest.sliced(row.text.size());
        if (row.code == kVersionCode ? !after.startsWith(u'：') : !after.isEmpty())
            continue;
        return LoggedReply{row.code, row.code == kVersionCode ? rest.sliced(4).toString() : row.meaning};
    }
    return std::nullopt;
}

void LogReader::add(QByteArrayView bytes)
{
    if (m_full)
        return;
    // The first two bytes tell a file saved as UTF-16 (its byte-order mark), read as the same
    // text in UTF-8.
    if (!m_started) {
        m_head.append(bytes);
        if (m_head.size() < 2)
            return;
        m_started = true;
        if (m_head.startsWith("\xFF\xFE"))
            m_utf16 = std::make_unique<QStringDecoder>(QStringConverter::Utf16LE);
        else if (m_head.startsWith("\xFE\xFF"))
            m_utf16 = std::make_unique<QStringDecoder>(QStringConverter::Utf16BE);
        const QByteArray head = std::exchange(m_head, QByteArray());
        add(head);
        return;
    }
    if (m_utf16) {
        const QString text = (*m_utf16)(bytes); // the byte-order mark is dropped
        splitLines(text.toUtf8());
    } else {
        splitLines(bytes);
    }
}

void LogReader::splitLines(QByteArrayView bytes)
{
    // A line ends at LF, CR LF or CR alone (an editor's "old Mac" line ends). Both searches are
    // memchr's: the next LF is found once and kept while the lines before it are taken.
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    const char* lf = nullptr;
    const qint64 base = m_consumed;
    m_consumed += bytes.size();
    while (p < end && !m_full) {
        if (std::exchange(m_afterCr, false) && *p == '\n') {
            ++p;
            continue;
        }
        if (m_partial.isEmpty() && !m_partialTooLong)
            m_lineStart = base + (p - bytes.data());
        if (!lf || lf < p)
            lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lf)
            lf = end;
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(lf - p)));
        const char* const stop = cr ? cr : lf;
        const QByteArrayView piece(p, stop - p);
        // Of an over-long line, only its first bytes are kept (enough to know what line it is).
        const qsizetype room = kMaxLineBytes - m_partial.size();
        if (piece.size() > room)
            m_partialTooLong = true;
        m_partial.append(piece.first(std::clamp<qsizetype>(room, 0, piece.size())));
        if (stop == end)
            return;
        m_lineEnd = base + (stop - bytes.data());
        line(m_partial, m_partialTooLong);
        m_partial.clear();
        m_partialTooLong = false;
        m_afterCr = cr != nullptr;
        p = stop + 1;
    }
}

void LogReader::finish()
{
    if (m_full)
        return;
    if (!m_started) {
        m_started = true;
        splitLines(std::exchange(m_head, QByteArray()));
    }
    if (!m_partial.isEmpty() || m_partialTooLong) {
        m_lineEnd = m_consumed;
        line(m_partial, m_partialTooLong);
    }
    m_partial.clear();
    m_partialTooLong = false;
    if (m_expectBytes)
        textLine(QString(), false); // the record's byte line is missing at the end of the file
    close();
    release(true);
}

QList<LoggedFrame> LogReader::takeFrames()
{
    return std::exchange(m_done, {});
}

void LogReader::line(QByteArrayView bytes, bool tooLong)
{
    ++m_lineNumber;
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    if (m_lineNumber == 1 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    textLine(decodeLogLine(bytes), tooLong);
}

void LogReader::textLine(const QString& text, bool tooLong)
{
    qint64 timeMs = -1;
    const QStringView line = withoutTimestamp(text, &timeMs);
    m_latestMs = std::max(m_latestMs, timeMs);
    if (m_expectBytes) {
        m_expectBytes = false;
        if (line.startsWith(kSentBytesLead)) {
            byteLine(line.sliced(kSentBytesLead.size()), tooLong);
            return;
        }
        if (m_current && !m_current->damaged()) {
            m_current->damage = QStringLiteral("the byte line of the record is missing");
            m_current->damageLine = m_current->line;
        }
        // The line is read for what it is.
    }
    if (const std::optional<QString> exported = readExportBlockLine(text)) {
        close();
        release(true); // a new run: no note comes for the frames of the last one
        ++m_block;
        m_record = 0;
        if (!exported->isEmpty() && (!m_onlyBlock || m_block == *m_onlyBlock)) {
            m_exportTimes.insert(m_block, *exported);
            keep(qint64(sizeof(int)) + 2 * exported->size() + 64);
        }
        return;
    }
    if (line.startsWith(kSentFrameLead)) {
        startRecord(line.sliced(kSentFrameLead.size()), timeMs);
        return;
    }
    if (const std::optional<qint64> sentMs = readUnansweredLine(line)) {
        noteUnanswered(*sentMs);
        return;
    }
    if (const std::optional<QString> reason = readNotSentLine(line)) {
        // Right after its record, before any reply; a frame has one note at most, so one already
        // noted unanswered keeps that note.
        if (m_current && m_keepCurrent && m_current->replies.isEmpty() && m_current->notSent.isEmpty() &&
            !m_current->unanswered) {
            m_current->notSent = *reason;
            reachLine(*m_current); // the note is the record's last line
            keep(2 * reason->size());
        }
        return;
    }
    if (!m_current || !line.startsWith(serial::kSerialReplyLead))
        return;
    const std::optional<LoggedReply> reply = readReplyLine(line);
    if (reply) {
        if (!m_keepCurrent)
            return;
        if (m_current->replies.size() >= kMaxKeptReplies) {
            ++m_current->repliesNotKept;
            return;
        }
        m_current->replies << *reply;
        m_current->replyTimesMs << timeMs;
        reachLine(*m_current);
        keep(qint64(sizeof(LoggedReply)) + qint64(sizeof(qint64)) + 2 * reply->meaning.size());
    } else if (!m_current->damaged()) {
        m_current->damage = QStringLiteral("a reply line of the record is not one the chip's replies give");
        m_current->damageLine = m_lineNumber;
        m_current->bytes.clear();
    }
}

void LogReader::reachLine(LoggedFrame& frame) const
{
    frame.lastLine = m_lineNumber;
    if (!m_utf16)
        frame.end = m_lineEnd;
}

void LogReader::close()
{
    if (m_current && m_keepCurrent)
        m_held.push_back(*std::exchange(m_current, std::nullopt));
    m_current.reset();
    release(false);
}

void LogReader::release(bool all)
{
    while (!m_held.empty()) {
        const LoggedFrame& f = m_held.front();
        const bool settled = all || f.timeMs < 0 || f.unanswered || !f.notSent.isEmpty() ||
                             m_latestMs - f.timeMs > kNoteWindowMs;
        if (!settled)
            return;
        m_done << std::move(m_held.front());
        m_held.pop_front();
    }
}

void LogReader::noteUnanswered(qint64 sentMs)
{
    // The oldest frame of that time that has no note yet: frames fall due in the order they went.
    const auto mark = [&](LoggedFrame& f) {
        if (f.timeMs != sentMs || f.unanswered || !f.notSent.isEmpty())
            return false;
        f.unanswered = true;
        return true;
    };
    for (LoggedFrame& f : m_held) {
        if (mark(f)) {
            release(false);
            return;
        }
    }
    if (m_current && m_keepCurrent)
        mark(*m_current);
}

void LogReader::keep(qint64 bytes)
{
    m_keptBytes += bytes;
    if (m_keptBytes <= m_maxKeptBytes)
        return;
    m_full = true;
    m_current.reset();
    m_expectBytes = false;
    release(true);
}

void LogReader::startRecord(QStringView count, qint64 timeMs)
{
    close();
    if (m_block == 0)
        m_block = 1;
    LoggedFrame frame;
    frame.block = m_block;
    frame.record = ++m_record;
    frame.line = m_lineNumber;
    frame.timeMs = timeMs;
    reachLine(frame);
    if (!m_utf16)
        frame.offset = m_lineStart;
    const QStringView digits = count.trimmed();
    bool ok = !digits.isEmpty() && digits.size() <= 6;
    for (const QChar c : digits)
        ok = ok && c.unicode() >= '0' && c.unicode() <= '9';
    m_expectedCount = ok ? digits.toInt() : -1;
    if (!ok || m_expectedCount < 1 || m_expectedCount > kMaxFrameBytes) {
        // One arg() for both: a count that holds "%2" is shown as it is.
        frame.damage = QStringLiteral("the byte count \"%1\" is not a number from 1 to %2")
                           .arg(count.left(16).toString(), QString::number(kMaxFrameBytes));
        frame.damageLine = m_lineNumber;
    }
    m_current = std::move(frame);
    m_expectBytes = true;
    m_keepCurrent = !m_onlyBlock || m_block == *m_onlyBlock;
    if (m_keepCurrent)
        keep(qint64(sizeof(LoggedFrame)) + 2 * m_current->damage.size());
}

void LogReader::byteLine(QStringView items, bool tooLong)
{
    LoggedFrame& frame = *m_current;
    if (frame.damaged())
        return;
    const auto damage = [&](const QString& why) {
        frame.damage = why;
        frame.damageLine = m_lineNumber;
    };
    if (tooLong) {
        damage(QStringLiteral("the byte line is longer than any frame's"));
        return;
    }
    // "FD 00 01 02 ": items of two hex digits (each after the prefix when it is shown), one
    // space after each; an editor may have taken the last space away.
    QByteArray bytes;
    bytes.reserve(items.size() / 3 + 1);
    qsizetype at = 0;
    while (at < items.size()) {
        if (items.sliced(at).startsWith(kHexPrefix))
            at += kHexPrefix.size();
        if (at + 2 > items.size()) {
            damage(itemError(bytes.size()));
            return;
        }
        const int high = hexDigit(items[at]);
        const int low = hexDigit(items[at + 1]);
        if (high < 0 || low < 0) {
            damage(itemError(bytes.size()));
            return;
        }
        bytes.append(char(high << 4 | low));
        at += 2;
        if (at < items.size() && items[at] != u' ') {
            damage(itemError(bytes.size() - 1));
            return;
        }
        ++at;
    }
    if (bytes.size() != m_expectedCount) {
        damage(QStringLiteral("the record counts %1 bytes, its byte line holds %2")
                   .arg(m_expectedCount)
                   .arg(bytes.size()));
        return;
    }
    frame.bytes = bytes;
    reachLine(frame);
    if (m_keepCurrent)
        keep(bytes.size());
}

QList<LoggedFrame> readLog(QByteArrayView file)
{
    LogReader reader;
    reader.add(file);
    reader.finish();
    return reader.takeFrames();
}

} // namespace core
