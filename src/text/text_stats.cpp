#include "text/text_stats.h"

#include "protocol/frame.h"
#include "text/gbk.h"
#include "text/table_builder.h"

#include <QtGlobal>

#include <bitset>
#include <memory>

namespace text {

namespace {

using UnitFlags = std::bitset<0x10000>;

// UTF-16 units that Big5 mode sends as something other than a question mark. The records
// come from the same builder as the shipped table, so the count matches what the table
// sends.
std::unique_ptr<UnitFlags> buildBig5Flags()
{
    auto flags = std::make_unique<UnitFlags>();
    std::string error;
    const std::vector<TableRecord> records = buildTableRecords(&error);
    if (records.empty())
        qWarning("Big5 coverage unknown: %s", error.c_str());
    for (int u = 0; u < 0x10000; ++u) {
        const int code = gbkCode(QChar(char16_t(u)));
        if (code < 0)
            continue;
        if (code <= 0xFF) {
            flags->set(u, code < 0x80 || code == kEuroGbk);
            continue;
        }
        const int lead = code >> 8;
        const int trail = code & 0xFF;
        if (records.empty() || !inTableRange(lead, trail))
            continue;
        const TableRecord& record = records[recordIndex(lead, trail)];
        flags->set(u, record.big5 != 0 && (record.big5 != kBig5QuestionMark || u == 0xFF1F));
    }
    return flags;
}

const UnitFlags& big5Flags()
{
    static const std::unique_ptr<UnitFlags> flags = buildBig5Flags();
    return *flags;
}

enum class Big5Form { Own, QuestionMark, OneByteQuestionMark };

// How Big5 mode sends a character, read from the table's record of its GBK code: a code the
// table gives no Big5 code (0) goes as a one-byte "?".
Big5Form big5Form(QChar c, const ConversionTable& table)
{
    const int code = gbkCode(c);
    if (code < 0)
        return Big5Form::QuestionMark;
    if (code <= 0xFF)
        return code < 0x80 || code == kEuroGbk ? Big5Form::Own : Big5Form::QuestionMark;
    if (!inTableRange(code >> 8, code & 0xFF))
        return Big5Form::QuestionMark;
    const std::optional<TableRecord> record = table.record(recordIndex(code >> 8, code & 0xFF));
    if (!record)
        return Big5Form::QuestionMark;
    if (record->big5 == 0)
        return Big5Form::OneByteQuestionMark;
    return record->big5 != kBig5QuestionMark || c.unicode() == 0xFF1F ? Big5Form::Own
                                                                      : Big5Form::QuestionMark;
}

} // namespace

TextStats analyze(QStringView selection, int encodingMode, int maxTextBytes, const ConversionTable* table)
{
    TextStats stats;
    stats.keptChars = trimLength(selection, maxTextBytes, encodingMode);
    stats.trimmed = stats.keptChars < selection.size();
    const QStringView kept = selection.first(stats.keptChars);
    if (encodingMode == int(frame::Encoding::Big5) && table) {
        // The table at hand answers for each character: no ICU work at all.
        for (const QChar c : kept) {
            const Big5Form form = big5Form(c, *table);
            stats.textBytes += form == Big5Form::OneByteQuestionMark ? 1 : charSize(c, encodingMode);
            if (form != Big5Form::Own)
                ++stats.unrepresentable;
        }
        return stats;
    }
    const UnitFlags* big5 = encodingMode == int(frame::Encoding::Big5) ? &big5Flags() : nullptr;
    for (const QChar c : kept) {
        stats.textBytes += charSize(c, encodingMode);
        const bool sendable = big5 ? big5->test(c.unicode()) : gbkCode(c) >= 0;
        if (!sendable)
            ++stats.unrepresentable;
    }
    return stats;
}

} // namespace text
