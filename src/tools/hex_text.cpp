#include "tools/hex_text.h"

#include "protocol/frame.h"

namespace tools {

namespace {

// ASCII digits only: full-width or other script digits are not hex for the chip's console.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

constexpr qsizetype kMaxLengthField = 0xFFFF;

HexParse refused(qsizetype at)
{
    HexParse out;
    out.refusedAt = at;
    return out;
}

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Between items: white space and ASCII punctuation. Anything else (a full-width digit, a
// Chinese comma) is no separator: it is refused rather than read past.
bool isSeparator(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u' ' || u == u'\t' || u == u'\r' || u == u'\n')
        return true;
    return u > 0x20 && u < 0x7F && !isAsciiLetterOrDigit(c);
}

} // namespace

HexParse parseHex(QStringView text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return {true, {}};
    // One character holds no pair at all; it is reported rather than silently ignored.
    if (n == 1)
        return refused(0);

    QByteArray bytes;
    bytes.reserve((n + 1) / 3);
    // p is the 0-based position of the pair's first digit; the loop keeps p + 1 < n.
    for (qsizetype p = 0;; p += 3) {
        const int high = hexValue(text[p]);
        const int low = hexValue(text[p + 1]);
        if (high < 0)
            return refused(p);
        if (low < 0)
            return refused(p + 1);
        bytes.append(char(high * 16 + low));
        if (n - (p + 3) < 2)
            break;
        // Another pair follows, so p + 2 is a separator: a digit there means the pairs run
        // together and every later pair would be read off by one.
        if (hexValue(text[p + 2]) >= 0)
            return refused(p + 2);
    }
    return {true, bytes};
}

HexParse parseHexFrame(QStringView text)
{
    const HexParse strict = parseHex(text);
    if (strict.ok)
        return strict;
    const qsizetype n = text.size();
    // A record's lead "----> " is punctuation and a space: separators like any other.
    qsizetype p = 0;

    QByteArray bytes;
    bytes.reserve(n / 2);
    while (p < n) {
        if (isSeparator(text[p])) {
            ++p;
            continue;
        }
        if (!isAsciiLetterOrDigit(text[p]))
            return refused(p);
        const qsizetype itemStart = p;
        if (p + 1 < n && text[p] == u'0' && (text[p + 1] == u'x' || text[p + 1] == u'X'))
            p += 2;
        const qsizetype digitsStart = p;
        while (p < n && hexValue(text[p]) >= 0)
            ++p;
        const qsizetype digits = p - digitsStart;
        if (p < n && isAsciiLetterOrDigit(text[p]))
            return refused(p); // a letter that is no hex digit, or "0x" inside a run
        if (digits == 0)
            return refused(itemStart);
        if (digits % 2 != 0)
            return refused(digitsStart);
        for (qsizetype d = digitsStart; d < p; d += 2)
            bytes.append(char(hexValue(text[d]) * 16 + hexValue(text[d + 1])));
    }
    if (bytes.isEmpty() && strict.refusedAt >= 0)
        return strict; // nothing but separators: the strict reading's refusal stands
    return {true, bytes};
}

std::optional<QByteArray> withSynthesisHeader(const QByteArray& bytes, int encodingMode)
{
    if (bytes.size() + 2 > kMaxLengthField)
        return std::nullopt;
    return frame::synthesis(std::uint8_t(encodingMode), bytes);
}

} // namespace tools
