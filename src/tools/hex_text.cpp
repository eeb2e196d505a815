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

} // namespace

HexParse parseHex(QStringView text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return {true, {}};
    // One character holds no pair at all; it is reported rather than silently ignored.
    if (n == 1)
        return {};

    QByteArray bytes;
    bytes.reserve((n + 1) / 3);
    // p is the 0-based position of the pair's first digit; the loop keeps p + 1 < n.
    for (qsizetype p = 0;; p += 3) {
        const int high = hexValue(text[p]);
        const int low = hexValue(text[p + 1]);
        if (high < 0 || low < 0)
            return {};
        bytes.append(char(high * 16 + low));
        if (n - (p + 3) < 2)
            break;
        // Another pair follows, so p + 2 is a separator: a digit there means the pairs run
        // together and every later pair would be read off by one.
        if (hexValue(text[p + 2]) >= 0)
            return {};
    }
    return {true, bytes};
}

std::optional<QByteArray> withSynthesisHeader(const QByteArray& bytes, int encodingMode)
{
    if (bytes.size() + 2 > kMaxLengthField)
        return std::nullopt;
    return frame::synthesis(std::uint8_t(encodingMode), bytes);
}

} // namespace tools
