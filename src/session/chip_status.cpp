/*
 * Turns a SessionRecord into the text of a status field. chipFieldText() joins the chip's state,
 * looked up in kStateTexts, with the fate of the newest frame, for which lastFrameText() tries the
 * fixed verdict texts first and then builds figures from the frame's times. Nothing is kept
 * between calls, and `now` must come from the record's own clock.
 */
#include "session/chip_status.h"

#include "protocol/frame.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace session {

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP marks, or the lookup finds no
// translation and gives the source text back.
QString tr(const char* text)
{
    return QCoreApplication::translate("session::ChipStatus", text);
}

struct StateText {
    ChipState state;
    const char* text;
};

// The macro only marks the texts; tr() translates at each call. Every ChipState needs a row,
// because chipStateText() uses the row it finds without testing for the end.
constexpr std::array kStateTexts{
    StateText{ChipState::Unknown, QT_TRANSLATE_NOOP("session::ChipStatus", "芯片：未知")},
    StateText{ChipState::Idle, QT_TRANSLATE_NOOP("session::ChipStatus", "芯片：空闲")},
    StateText{ChipState::Speaking, QT_TRANSLATE_NOOP("session::ChipStatus", "芯片：播音中 %1 秒")},
    StateText{ChipState::Paused, QT_TRANSLATE_NOOP("session::ChipStatus", "芯片：暂停")},
    StateText{ChipState::Standby, QT_TRANSLATE_NOOP("session::ChipStatus", "芯片：待机")},
    StateText{ChipState::NoAnswer, QT_TRANSLATE_NOOP("session::ChipStatus", "芯片：无应答")},
};

// What 上一帧 says of a frame that has no figures (yet).
struct VerdictText {
    Verdict verdict;
    const char* text;
};

// Accepted has no row: the search then reaches the end and lastFrameText() goes on to the figures.
constexpr std::array kVerdictTexts{
    VerdictText{Verdict::Pending, QT_TRANSLATE_NOOP("session::ChipStatus", "上一帧：尚无应答")},
    VerdictText{Verdict::Refused, QT_TRANSLATE_NOOP("session::ChipStatus", "上一帧：接收失败")},
    VerdictText{Verdict::Unanswered, QT_TRANSLATE_NOOP("session::ChipStatus", "上一帧：无应答")},
};

} // namespace

QString chipStateText(const SessionRecord& record, Micros now)
{
    const ChipState state = record.state();
    const auto row = std::find_if(kStateTexts.begin(), kStateTexts.end(),
                                  [state](const StateText& t) { return t.state == state; });
    const QString text = tr(row->text);
    if (state != ChipState::Speaking)
        return text;
    // Speech since 2,000,000 shows 3.2 seconds at 5,240,000; an unknown start or an earlier `now`
    // shows 0.0.
    const Micros since = record.speakingSince().value_or(now);
    return text.arg(double(std::max<Micros>(0, now - since)) / 1e6, 0, 'f', 1);
}

QString lastFrameText(const SessionRecord& record)
{
    const std::optional<Frame> last = record.newestFrame();
    if (!last)
        return QString();
    const auto verdict = std::find_if(kVerdictTexts.begin(), kVerdictTexts.end(),
                                      [&](const VerdictText& t) { return t.verdict == last->verdict; });
    if (verdict != kVerdictTexts.end())
        return tr(verdict->text);
    const std::optional<Micros> accept = last->acceptMicros();
    // Rounds to the nearest millisecond: 12,499 µs gives 12 and 12,500 gives 13. An answer ahead
    // of the estimated wire end shows as 0.
    const QString taken = accept ? QCoreApplication::translate("session::ChipStatus", "上一帧：接收 %1 ms")
                                       .arg((std::max<Micros>(0, *accept) + 500) / 1000)
                                 : QCoreApplication::translate("session::ChipStatus", "上一帧：已接收");
    if (const std::optional<Micros> spoken = last->spokenMicros())
        return taken + QCoreApplication::translate("session::ChipStatus", "，播音 %1 秒")
                           .arg(double(std::max<Micros>(0, *spoken)) / 1e6, 0, 'f', 2);
    // Reached when the frame has no spoken time; only a frame that can speak may be called
    // unfinished.
    const bool speaks = last->command == std::uint8_t(frame::Command::Synthesis) ||
                        last->command == std::uint8_t(frame::Command::CachePlay);
    const ChipState state = record.state();
    if (speaks && (state == ChipState::Speaking || state == ChipState::Paused))
        return taken + QCoreApplication::translate("session::ChipStatus", "，播音未结束");
    return taken;
}

QString chipFieldText(const SessionRecord& record, Micros now)
{
    const QString last = lastFrameText(record);
    const QString state = chipStateText(record, now);
    return last.isEmpty() ? state : state + QStringLiteral("  ") + last;
}

} // namespace session
