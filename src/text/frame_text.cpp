/*
 * Decodes a frame's text to UTF-16 with the ICU converter its encoding number selects, opened for
 * each call and closed on every return. An unknown encoding, empty input or an ICU failure gives a
 * null string.
 */
#include "text/frame_text.h"

#include <unicode/ucnv.h>

#include <array>
#include <memory>

namespace text {

namespace {

// Windows' code pages, as the chip's own tables are.
constexpr std::array<const char*, 5> kConverters = {"windows-936-2000", "windows-936-2000",
                                                    "windows-950-2000", "UTF-16LE", "UTF-16BE"};

} // namespace

QString decodeFrameText(QByteArrayView bytes, std::uint8_t encoding)
{
    if (encoding >= kConverters.size() || bytes.isEmpty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
        ucnv_open(kConverters[encoding], &status), &ucnv_close);
    if (U_FAILURE(status))
        return {};
    // In these encodings a byte yields at most one UTF-16 unit, and the extra place is for the NUL
    // that ICU adds; truncate() then drops what was not filled.
    QString out(bytes.size() + 1, Qt::Uninitialized);
    const int32_t n = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(out.data()),
                                    int32_t(out.size()), bytes.data(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return {};
    out.truncate(n);
    // A trailing odd byte of UTF-16 is no character.
    if ((encoding == 3 || encoding == 4) && bytes.size() % 2 == 1 && out.endsWith(QChar(0xFFFD)))
        out.chop(1);
    return out;
}

} // namespace text
