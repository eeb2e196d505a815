/*
 * Builds the log's texts for a sent frame and its notes from leads shared with the code that looks
 * for them.
 */
#include "log/frame_record.h"

#include <algorithm>
#include <cstdint>

namespace core {

QString hexItems(QByteArrayView bytes, const QString& hexPrefix)
{
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size() * (3 + hexPrefix.size()));
    for (const char c : bytes) {
        // Unsigned first: where char is signed, 0xFD would shift to a negative index. Here it
        // gives 15 and 13, "FD".
        const auto b = std::uint8_t(c);
        out += hexPrefix;
        out += QLatin1Char(kHex[b >> 4]);
        out += QLatin1Char(kHex[b & 0x0F]);
        out += QLatin1Char(' ');
    }
    return out;
}

QString sentFrameRecord(QByteArrayView bytes, int count, const QString& hexPrefix)
{
    // first() needs a length within the view; a count of -1 shows no items, though the first line
    // still says -1.
    const qsizetype shown = std::clamp<qsizetype>(count, 0, bytes.size());
    return kSentFrameLead + QString::number(count) + QStringLiteral("\r\n") + kSentBytesLead +
           hexItems(bytes.first(shown), hexPrefix) + QStringLiteral("\r\n");
}

QString unansweredLine(QStringView sentTime)
{
    return kUnansweredLead + sentTime.toString() + kNoteEnd;
}

QString notSentLine(const QString& notice)
{
    return kNoteStart + notice + kNoteEnd;
}

} // namespace core
