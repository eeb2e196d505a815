#include "text/gbk.h"

#include "protocol/frame.h"

#include <QtGlobal>

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <memory>

namespace text {

namespace {

constexpr quint16 kNoCode = 0xFFFF; // never a GBK code: 0xFF is not a trail byte

using CodeTable = std::array<quint16, 0x10000>;

// UTF-16 unit → GBK code, built once from ICU so that per-character work is one lookup.
// Only round-trip mappings count: the code then decodes back to the same character.
std::unique_ptr<CodeTable> buildCodeTable()
{
    auto table = std::make_unique<CodeTable>();
    table->fill(kNoCode);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* gbk = ucnv_open("windows-936-2000", &status);
    if (U_FAILURE(status)) {
        qWarning("ICU has no windows-936-2000 converter (%s); only ASCII can be sent", u_errorName(status));
        for (int u = 0; u < 0x80; ++u)
            (*table)[u] = quint16(u);
        return table;
    }
    ucnv_setFromUCallBack(gbk, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    for (int u = 0; u < 0x10000; ++u) {
        if (QChar::isSurrogate(char32_t(u)))
            continue;
        const UChar in = UChar(u);
        char out[8];
        status = U_ZERO_ERROR;
        // A length of 0 with success is ICU dropping a default-ignorable character (soft
        // hyphen, zero-width space, byte-order mark): not representable either.
        const int32_t n = ucnv_fromUChars(gbk, out, sizeof out, &in, 1, &status);
        if (U_FAILURE(status))
            continue;
        if (n == 1)
            (*table)[u] = quint8(out[0]);
        else if (n == 2)
            (*table)[u] = quint16(quint8(out[0]) << 8 | quint8(out[1]));
    }
    ucnv_close(gbk);
    return table;
}

const CodeTable& codeTable()
{
    static const std::unique_ptr<CodeTable> table = buildCodeTable();
    return *table;
}

// Bytes fed to ICU per call when decoding; ICU keeps a lead byte that ends one chunk.
constexpr qsizetype kDecodeChunk = qsizetype(1) << 20;

} // namespace

QByteArray toGbk(QStringView s)
{
    const CodeTable& table = codeTable();
    QByteArray out(2 * s.size(), Qt::Uninitialized);
    char* p = out.data();
    for (const QChar c : s) {
        const quint16 code = table[c.unicode()];
        if (code == kNoCode) {
            *p++ = kUnrepresentable;
        } else if (code > 0xFF) {
            *p++ = char(code >> 8);
            *p++ = char(code & 0xFF);
        } else {
            *p++ = char(code);
        }
    }
    out.truncate(p - out.data());
    return out;
}

QString fromGbk(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    UConverter* gbk = ucnv_open("windows-936-2000", &status);
    if (U_FAILURE(status)) {
        qWarning("ICU has no windows-936-2000 converter (%s)", u_errorName(status));
        return QString::fromLatin1(bytes.data(), bytes.size());
    }
    // ICU's default substitution writes U+FFFD for an invalid or truncated sequence. Each
    // byte yields at most one UTF-16 unit, so the input size bounds the output.
    QString out(bytes.size(), Qt::Uninitialized);
    UChar* const begin = reinterpret_cast<UChar*>(out.data());
    UChar* target = begin;
    UChar* const targetLimit = begin + out.size();
    const char* source = bytes.data();
    const char* const sourceEnd = bytes.data() + bytes.size();
    while (U_SUCCESS(status)) {
        const char* chunkEnd = source + std::min(kDecodeChunk, qsizetype(sourceEnd - source));
        const bool last = chunkEnd == sourceEnd;
        ucnv_toUnicode(gbk, &target, targetLimit, &source, chunkEnd, nullptr, last, &status);
        if (last)
            break;
    }
    ucnv_close(gbk);
    if (U_FAILURE(status))
        qWarning("code page 936 decoding stopped early (%s)", u_errorName(status));
    out.truncate(target - begin);
    return out;
}

int gbkCode(QChar c)
{
    const quint16 code = codeTable()[c.unicode()];
    return code == kNoCode ? -1 : code;
}

int charSize(QChar c, int encodingMode)
{
    if (frame::isUtf16(encodingMode))
        return 2;
    const int code = gbkCode(c);
    if (code > 0xFF || (encodingMode == int(frame::Encoding::Big5) && code == kEuroGbk))
        return 2;
    return 1;
}

int trimLength(QStringView selection, int maxTextBytes, int encodingMode)
{
    if (frame::isUtf16(encodingMode))
        return int(std::clamp<qsizetype>(maxTextBytes / 2, 0, selection.size()));
    int bytes = 0;
    for (qsizetype i = 0; i < selection.size(); ++i) {
        bytes += charSize(selection[i], encodingMode);
        if (bytes > maxTextBytes)
            return int(i);
    }
    return int(selection.size());
}

} // namespace text
