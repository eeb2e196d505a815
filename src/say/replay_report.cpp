/*
 * Turns the outcome of a replay into text: plain lines for a reader and JSON lines for a program,
 * built from the same data. A replayed frame is judged by comparing the replies it got with those
 * recorded, and the summary sorts it into one of its counts by that judgement. Labels and reply
 * items are made by shared helpers, so a reply reads the same in both forms. Nothing is printed
 * here; the strings go back to the caller, and the JSON lines and the export line carry their own
 * line end while the other plain lines do not.
 */
#include "say/replay_report.h"

#include "log/frame_record.h"
#include "protocol/frame.h"
#include "say/say_output.h"
#include "text/frame_text.h"
#include "text/gbk.h"

#include <QCoreApplication>

#include <unicode/ucnv.h>

#include <array>
#include <cstdint>
#include <memory>

namespace say {

namespace {

// Counted in QChar units, without the "…" that marks a cut.
constexpr qsizetype kLabelChars = 12;
// Offsets into a frame: the head is at 0, the command at 3, the command's parameter at 4 and the
// text from 5 on.
constexpr int kCommandIndex = 3;
constexpr int kTextIndex = 5;

struct CommandName {
    frame::Command command;
    const char* name; // the window's caption of the button that sends it
};

constexpr std::array<CommandName, 8> kCommandNames{{
    {frame::Command::Stop, "停止"},
    {frame::Command::Pause, "暂停"},
    {frame::Command::Resume, "恢复"},
    {frame::Command::StatusQuery, "查询"},
    {frame::Command::Standby, "STANDBY"},
    {frame::Command::WakeUp, "唤醒"},
    {frame::Command::VersionQuery, "内部版本查询"},
    {frame::Command::CachePlay, "缓存播放"},
}};

QString textOf(QByteArrayView text, std::uint8_t encoding)
{
    return text::decodeFrameText(text, encoding);
}

// The first characters, each line break or other control character as a space.
QString shortened(const QString& text)
{
    // One character more than the label holds is taken, which is enough to tell whether the text
    // goes on: 12 characters stay whole, 13 become the first 12 and "…".
    QString out;
    for (const QChar c : text.left(kLabelChars + 1))
        out += c.isPrint() ? c : QChar(u' ');
    if (out.size() > kLabelChars)
        out = out.left(kLabelChars) + QStringLiteral("…");
    return out;
}

// JSON objects are written by hand, so that the keys keep the order in which a reader expects them.
QString jsonItems(const QList<core::LoggedReply>& replies)
{
    // Replies 41 and 4F become ["41","4F"]; no replies give [].
    QStringList items;
    for (const core::LoggedReply& reply : replies)
        items << jsonString(replyItem(reply));
    return QLatin1Char('[') + items.join(u',') + QLatin1Char(']');
}

QString recordName(const core::LoggedFrame& frame)
{
    return QStringLiteral("block %1, record %2").arg(frame.block).arg(frame.record);
}

// A summary's six counts, in their order, into %1 … %6 of `pattern`.
QString withCounts(const QString& pattern, const ReplaySummary& s)
{
    // Each arg() fills the lowest-numbered marker left, so the order of this chain decides which
    // count lands where. Markers from %7 on stay for the caller to fill afterwards.
    return pattern.arg(s.frames)
        .arg(s.same)
        .arg(s.differ)
        .arg(s.unanswered)
        .arg(s.notCompared)
        .arg(s.skipped);
}

} // namespace

bool ReplayedFrame::unanswered() const
{
    // Comparing the shorter length tells silence from a wrong answer: recorded 41 4F and got 41 is
    // unanswered, since what came matches; got 45 is not, though it is shorter too. Replies
    // counted but not kept add to the number expected. A frame that was not compared has no value
    // in same, which does not equal false, so it is not unanswered either.
    const qsizetype both = std::min(got.size(), expected.size());
    return same == false && got.size() < expected.size() + expectedNotKept &&
           expected.first(both) == got.first(both);
}

bool ReplayedFrame::asRecorded() const
{
    // With 2 replies kept and 3 more counted, got must hold 5, of which the first 2 match. The
    // size is tested first, so first() is not asked for more replies than there are.
    if (expectedNotKept == 0)
        return got == expected;
    // Of the replies not kept only their number is known.
    return got.size() == expected.size() + expectedNotKept && got.first(expected.size()) == expected;
}

void ReplaySummary::count(const ReplayedFrame& outcome)
{
    // Each call raises frames and one of the four outcome counts, so those four add up to frames.
    // The skipped and not-sent records do not pass through here; the caller counts them.
    ++frames;
    if (!outcome.same)
        ++notCompared;
    else if (*outcome.same)
        ++same;
    else if (outcome.unanswered())
        ++unanswered;
    else
        ++differ;
}

QString frameLabel(QByteArrayView bytes)
{
    // Too short to hold a command, or without the head byte: shown as the hex of its first six
    // bytes at most.
    if (bytes.size() <= kCommandIndex || std::uint8_t(bytes[0]) != frame::kHead)
        return core::hexItems(bytes.first(std::min<qsizetype>(bytes.size(), 6)), QString()).trimmed();
    const auto command = frame::Command(std::uint8_t(bytes[kCommandIndex]));
    const QByteArrayView text = bytes.size() > kTextIndex ? bytes.sliced(kTextIndex) : QByteArrayView();
    // A synthesis frame's parameter byte says how its text is encoded; one that ends before that
    // byte falls through to the hex below.
    if (command == frame::Command::Synthesis && bytes.size() > kCommandIndex + 1)
        return shortened(textOf(text, std::uint8_t(bytes[kCommandIndex + 1])));
    // Here the parameter byte is a number shown in the label, and the text is read as GBK.
    if (command == frame::Command::CacheStore && bytes.size() > kCommandIndex + 1)
        return QStringLiteral("缓存存储 %1：").arg(std::uint8_t(bytes[kCommandIndex + 1])) +
               shortened(text::fromGbk(text));
    for (const CommandName& c : kCommandNames) {
        if (c.command == command)
            return QString::fromUtf8(c.name);
    }
    // A command without a name in the table is shown as hex too.
    return core::hexItems(bytes.first(std::min<qsizetype>(bytes.size(), 6)), QString()).trimmed();
}

QString replyItem(const core::LoggedReply& reply)
{
    // A version reply is shown by what follows the full-width colon in its meaning; without a
    // colon it falls back to its code. Codes are two upper-case hex digits, so 0x4f gives "4F".
    const qsizetype colon = reply.meaning.indexOf(u'：');
    if (reply.code == 0x53 && colon >= 0)
        return reply.meaning.sliced(colon + 1);
    return QStringLiteral("%1").arg(reply.code, 2, 16, QChar(u'0')).toUpper();
}

QString replyItems(const QList<core::LoggedReply>& replies, qint64 notKept)
{
    if (replies.isEmpty() && notKept == 0)
        return QStringLiteral("nothing");
    QStringList items;
    for (const core::LoggedReply& reply :
         replies.first(std::min(replies.size(), core::LogReader::kMaxKeptReplies)))
        items << replyItem(reply);
    // Adds up the replies beyond the display bound and those the reader counted without keeping: 2
    // beyond it and 3 not kept give "… (+5 more)".
    const qint64 more = std::max<qint64>(replies.size() - core::LogReader::kMaxKeptReplies, 0) + notKept;
    if (more > 0)
        items << QStringLiteral("… (+%1 more)").arg(more);
    return items.join(u' ');
}

QString differenceLine(const ReplayedFrame& outcome)
{
    // One arg() call with all the strings replaces the markers in a single pass. A text from the
    // log that holds "%4" would be taken for a marker if the arguments were chained.
    return QStringLiteral("%1 %2 (%3): recorded %4, got %5")
        .arg(outcome.unanswered() ? QStringLiteral("unanswered:") : QStringLiteral("differs:"),
             recordName(*outcome.frame), frameLabel(outcome.frame->bytes),
             replyItems(outcome.expected, outcome.expectedNotKept), replyItems(outcome.got));
}

QString skippedLine(const core::LoggedFrame& frame)
{
    // Filled in a single pass as well, since the damage text may quote what stood in the log.
    return QCoreApplication::translate("tqx-say", "line %1: block %2, record %3 skipped: %4")
        .arg(QString::number(frame.damageLine), QString::number(frame.block), QString::number(frame.record),
             frame.damage);
}

QString notSentLine(const core::LoggedFrame& frame)
{
    // The record's last line is the note that says so.
    return QCoreApplication::translate("tqx-say", "line %1: block %2, record %3 (%4) was not sent when "
                                                  "recorded (%5), skipped")
        .arg(QString::number(frame.lastLine), QString::number(frame.block), QString::number(frame.record),
             frameLabel(frame.bytes), frame.notSent);
}

QString exportLine(int block, const QString& exported)
{
    return QStringLiteral("block %1, exported %2\n").arg(QString::number(block), exported);
}

QString summaryLine(const ReplaySummary& s)
{
    // withCounts() fills %1 to %6 first; the second arg() then puts the singular or plural nouns
    // into %7 and %8, so one frame reads "replayed 1 frame".
    QString line = withCounts(QStringLiteral("replayed %1 %7: %2 as recorded, %3 different, %4 unanswered, "
                                             "%5 not compared; %6 %8 skipped"),
                              s)
                       .arg(s.frames == 1 ? QStringLiteral("frame") : QStringLiteral("frames"),
                            s.skipped == 1 ? QStringLiteral("record") : QStringLiteral("records"));
    if (s.notSent > 0)
        line += QStringLiteral("; %1 not sent when recorded").arg(s.notSent);
    return line;
}

QString frameJson(const ReplayedFrame& outcome)
{
    const core::LoggedFrame& f = *outcome.frame;
    // The count of recorded replies past the reader's bound, only where there are such.
    const QString notKept = outcome.expectedNotKept > 0
                                ? QStringLiteral(",\"expected_not_kept\":%1").arg(outcome.expectedNotKept)
                                : QString();
    // "same" has three values: true, false, and null for a frame that was not compared; "ms" is
    // null when no reply came. The arguments go in together, because reply texts may hold a
    // percent sign. %5 is empty or brings its own leading comma, so the object stays valid JSON
    // either way.
    return QStringLiteral("{\"block\":%1,\"record\":%2,\"sent\":\"%3\",\"expected\":%4%5,\"got\":%6,"
                          "\"same\":%7,\"ms\":%8}\n")
        .arg(QString::number(f.block), QString::number(f.record),
             core::hexItems(f.bytes, QString()).trimmed(), jsonItems(outcome.expected), notKept,
             jsonItems(outcome.got),
             outcome.same ? (*outcome.same ? QStringLiteral("true") : QStringLiteral("false"))
                          : QStringLiteral("null"),
             outcome.ms < 0 ? QStringLiteral("null") : QString::number(outcome.ms, 'f', 3));
}

QString skippedJson(const core::LoggedFrame& frame)
{
    // The free text comes last in the chain, so no later arg() can replace a marker-like piece of
    // it. The same order is kept in notSentJson() and exportJson().
    return QStringLiteral("{\"block\":%1,\"record\":%2,\"line\":%3,\"skipped\":%4}\n")
        .arg(frame.block)
        .arg(frame.record)
        .arg(frame.damageLine)
        .arg(jsonString(frame.damage));
}

QString notSentJson(const core::LoggedFrame& frame)
{
    return QStringLiteral("{\"block\":%1,\"record\":%2,\"line\":%3,\"not_sent\":%4}\n")
        .arg(frame.block)
        .arg(frame.record)
        .arg(frame.lastLine)
        .arg(jsonString(frame.notSent));
}

QString exportJson(int block, const QString& exported)
{
    return QStringLiteral("{\"block\":%1,\"exported\":%2}\n").arg(block).arg(jsonString(exported));
}

QString summaryJson(const ReplaySummary& s)
{
    // Carries its own comma, so that %7 can be left empty.
    const QString notSent = s.notSent > 0 ? QStringLiteral(",\"not_sent\":%1").arg(s.notSent) : QString();
    return withCounts(
               QStringLiteral("{\"summary\":{\"frames\":%1,\"same\":%2,\"differ\":%3,\"unanswered\":%4,"
                              "\"not_compared\":%5,\"skipped\":%6%7}}\n"),
               s)
        .arg(notSent);
}

} // namespace say
