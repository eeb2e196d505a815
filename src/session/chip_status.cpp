/*
 * Builds the chip field from the record's present state and the figures of the last finished
 * speech. Nothing is stored here: the seconds advance because the caller passes a later `now`, so
 * a running display has to ask again.
 */
#include "session/chip_status.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace session {

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP rows, or the lookup finds no translation
// and returns the source text.
QString tr(const char* text)
{
    return QCoreApplication::translate("session::ChipStatus", text);
}

struct StateText {
    ChipState state;
    const char* text;
};

// chipStateText() dereferences the row it finds, so each ChipState must have one.
constexpr std::array kStateTexts{
    StateText{ChipState::Unknown, QT_TRANSLATE_NOOP("session::ChipStatus", "芯片：未知")},
    StateText{ChipState::Idle, QT_TRANSLATE_NOOP("session::ChipStatus", "芯片：空闲")},
    StateText{ChipState::Speaking, QT_TRANSLATE_NOOP("session::ChipStatus", "芯片：播音中 %1 秒")},
    StateText{ChipState::Paused, QT_TRANSLATE_NOOP("session::ChipStatus", "芯片：暂停")},
    StateText{ChipState::Standby, QT_TRANSLATE_NOOP("session::ChipStatus", "芯片：待机")},
    StateText{ChipState::NoAnswer, QT_TRANSLATE_NOOP("session::ChipStatus", "芯片：无应答")},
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
    // An unknown start, or one later than `now`, shows 0.0; 3,240,000 µs shows 3.2.
    const Micros since = record.speakingSince().value_or(now);
    return text.arg(double(std::max<Micros>(0, now - since)) / 1e6, 0, 'f', 1);
}

QString lastFrameText(const SessionRecord& record)
{
    const std::optional<LastSpoken> last = record.lastSpoken();
    if (!last)
        return QString();
    // Adding 500 before the division rounds to the nearest millisecond: 12,499 µs gives 12, 12,500
    // gives 13.
    return QCoreApplication::translate("session::ChipStatus", "上一帧：接收 %1 ms，播音 %2 秒")
        .arg((std::max<Micros>(0, last->accept) + 500) / 1000)
        .arg(double(std::max<Micros>(0, last->spoken)) / 1e6, 0, 'f', 2);
}

QString chipFieldText(const SessionRecord& record, Micros now)
{
    const QString last = lastFrameText(record);
    const QString state = chipStateText(record, now);
    return last.isEmpty() ? state : state + QStringLiteral("  ") + last;
}

} // namespace session
