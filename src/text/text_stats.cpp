#include "text/text_stats.h"

#include "text/conversion_table.h"
#include "text/gbk.h"
#include "text/table_builder.h"

#include <QtGlobal>

#include <optional>

namespace text {

namespace {

using UnitFlags = Big5Coverage::UnitFlags;

// UTF-16 units that Big5 mode sends as something other than a question mark, given the record
// of each GBK double-byte code (nothing for a record that is not there).
template <typename RecordOf> std::shared_ptr<const UnitFlags> buildFlags(RecordOf recordOf)
{
    auto flags = std::make_shared<UnitFlags>();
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
        if (!inTableRange(lead, trail))
            continue;
        const std::optional<TableRecord> record = recordOf(recordIndex(lead, trail));
        flags->set(u, record && record->big5 != 0 && (record->big5 != kBig5QuestionMark || u == 0xFF1F));
    }
    return flags;
}

} // namespace

Big5Coverage Big5Coverage::fromTable(const ConversionTable& table)
{
    return Big5Coverage(buildFlags([&](int k) { return table.record(k); }));
}

// The records come from the same builder as the shipped table, so the count matches what the
// table sends.
const Big5Coverage& Big5Coverage::fromIcu()
{
    static const Big5Coverage coverage = [] {
        std::string error;
        const std::vector<TableRecord> records = buildTableRecords(&error);
        if (records.empty())
            qWarning("Big5 coverage unknown: %s", error.c_str());
        return Big5Coverage(buildFlags([&](int k) -> std::optional<TableRecord> {
            if (k >= int(records.size()))
                return std::nullopt;
            return records[k];
        }));
    }();
    return coverage;
}

TextStats analyze(QStringView selection, int encodingMode, int maxTextBytes, const Big5Coverage* big5Coverage)
{
    TextStats stats;
    stats.keptChars = trimLength(selection, maxTextBytes, encodingMode);
    stats.trimmed = stats.keptChars < selection.size();
    const QStringView kept = selection.first(stats.keptChars);
    const Big5Coverage* big5 = nullptr;
    if (encodingMode == 2)
        big5 = big5Coverage ? big5Coverage : &Big5Coverage::fromIcu();
    for (const QChar c : kept) {
        stats.textBytes += charSize(c, encodingMode);
        const bool sendable = big5 ? big5->covers(c) : gbkCode(c) >= 0;
        if (!sendable)
            ++stats.unrepresentable;
    }
    return stats;
}

} // namespace text
