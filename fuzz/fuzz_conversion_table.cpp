// The conversion table file, any bytes of any length, with any selection: nothing is ever read
// past the end of the table, and the text bytes never exceed the limit.

#include "text/conversion_table.h"
#include "text/encoder.h"
#include "text/gbk.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // Byte 0: mode and limit; byte 1: how much of the rest is the selection (as UTF-16).
    const int mode = 2 + data[0] % 3;
    const int limit = (data[0] & 0x80) ? 512 : 4091;
    const size_t selectionBytes = std::min<size_t>(size - 2, size_t(data[1]) * 2);
    const QString selection =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(data + 2), qsizetype(selectionBytes / 2));
    const QByteArray tableBytes(reinterpret_cast<const char*>(data + 2 + selectionBytes),
                                qsizetype(size - 2 - selectionBytes));
    const text::ConversionTable table = text::ConversionTable::fromBytes(tableBytes);
    const QString trimmed = selection.left(text::trimLength(selection, limit, mode));
    const text::EncodeResult result = text::encodeText(trimmed, mode, limit, table);
    if (result.status == text::EncodeResult::Status::Ok && result.bytes.size() > limit)
        __builtin_trap();
    return 0;
}
