#include "text/table_builder.h"

#include <unicode/translit.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <memory>

namespace text {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const char* name, std::string* error)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status)) {
        if (error)
            *error = std::string("ICU has no converter ") + name + ": " + u_errorName(status);
        return nullptr;
    }
    // Unmappable input must fail rather than come out as a substitution byte.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return converter;
}

// The UTF-16 unit of a GBK double-byte code, or 0 when code page 936 does not assign it.
// Every assigned code of windows-936-2000 decodes to a single BMP unit; anything else
// (nothing today) is treated as unassigned rather than cut in half.
std::uint16_t gbkToUnit(UConverter* gbk, int lead, int trail)
{
    const char in[2] = {char(lead), char(trail)};
    UChar out[4];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(gbk, out, 4, in, 2, &status);
    if (U_FAILURE(status) || n != 1 || U16_IS_SURROGATE(out[0]))
        return 0;
    return out[0];
}

// The character's own double-byte Big5 code, or 0. Only a two-byte result counts: a
// single-byte one would not fit the record's meaning (lead byte first on the wire).
std::uint16_t ownBig5(UConverter* big5, char16_t unit)
{
    const UChar in = unit;
    char out[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(big5, out, sizeof out, &in, 1, &status);
    if (U_FAILURE(status) || n != 2 || std::uint8_t(out[0]) < 0x81)
        return 0;
    return std::uint16_t(std::uint8_t(out[0]) << 8 | std::uint8_t(out[1]));
}

} // namespace

std::vector<TableRecord> buildTableRecords(std::string* error)
{
    const Converter gbk = openConverter("windows-936-2000", error);
    const Converter big5 = gbk ? openConverter("windows-950-2000", error) : nullptr;
    if (!big5)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Transliterator> toTraditional(
        icu::Transliterator::createInstance("Simplified-Traditional", UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !toTraditional) {
        if (error)
            *error = std::string("ICU has no Simplified-Traditional transliterator: ") + u_errorName(status);
        return {};
    }

    std::vector<TableRecord> records(kTableRecordCount);
    std::vector<int> withoutBig5; // record numbers still waiting for a traditional form
    for (int lead = kTableFirstLead; lead <= kTableLastLead; ++lead) {
        for (int trail = kTableFirstTrail; trail <= kTableLastTrail; ++trail) {
            if (trail == 0x7F)
                continue;
            const int k = recordIndex(lead, trail);
            records[k].utf16 = gbkToUnit(gbk.get(), lead, trail);
            if (records[k].utf16 == 0)
                continue;
            records[k].big5 = ownBig5(big5.get(), records[k].utf16);
            if (records[k].big5 == 0)
                withoutBig5.push_back(k);
        }
    }

    // One transliteration of all of them, one per line, is far cheaper than thousands of
    // single calls. The rules map character by character, so the lines come back in step;
    // should a future ICU merge or split lines, each character is done on its own instead.
    icu::UnicodeString batch;
    for (const int k : withoutBig5) {
        batch.append(UChar(records[k].utf16));
        batch.append(UChar(u'\n'));
    }
    toTraditional->transliterate(batch);
    std::vector<icu::UnicodeString> traditional;
    traditional.reserve(withoutBig5.size());
    for (int32_t start = 0; start < batch.length();) {
        int32_t end = batch.indexOf(UChar(u'\n'), start);
        if (end < 0)
            end = batch.length();
        traditional.emplace_back(batch, start, end - start);
        start = end + 1;
    }
    if (traditional.size() != withoutBig5.size()) {
        traditional.clear();
        for (const int k : withoutBig5) {
            icu::UnicodeString one(UChar(records[k].utf16));
            toTraditional->transliterate(one);
            traditional.push_back(one);
        }
    }

    for (std::size_t i = 0; i < withoutBig5.size(); ++i) {
        TableRecord& record = records[withoutBig5[i]];
        const icu::UnicodeString& form = traditional[i];
        if (form.length() == 1 && form[0] != record.utf16)
            record.big5 = ownBig5(big5.get(), form[0]);
        if (record.big5 == 0)
            record.big5 = kBig5QuestionMark;
    }
    return records;
}

std::vector<std::uint8_t> tableFileBytes(const std::vector<TableRecord>& records)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(records.size() * kTableRecordBytes);
    for (const TableRecord& record : records) {
        bytes.push_back(std::uint8_t(record.big5 & 0xFF));
        bytes.push_back(std::uint8_t(record.big5 >> 8));
        bytes.push_back(std::uint8_t(record.utf16 & 0xFF));
        bytes.push_back(std::uint8_t(record.utf16 >> 8));
    }
    return bytes;
}

} // namespace text
