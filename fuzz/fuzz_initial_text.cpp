// The initial text file's bytes, decoded as code page 936, cut to what the send-text box takes
// (here with small bounds, so that they are met), then measured and encoded as the box would be.

#include "core/initial_text.h"
#include "text/gbk.h"
#include "text/text_stats.h"

#include <QList>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QString text = text::fromGbk(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString lines = core::normalizeLineBreaks(text);
    const qsizetype maxLine = size > 0 ? 1 + data[0] % 64 : 8;
    const qsizetype maxLines = size > 1 ? 1 + data[1] % 16 : 4;
    const core::LoadablePart part = core::loadablePart(lines, maxLine, maxLines);
    if (part.length < 0 || part.length > lines.size() || (part.length < lines.size()) != (part.line > 0))
        __builtin_trap();
    const QString taken = lines.left(part.length);
    if (taken.count(QStringLiteral("\r\n")) >= maxLines)
        __builtin_trap();
    for (const QStringView line : QStringView(taken).split(QStringLiteral("\r\n"))) {
        if (line.size() > maxLine)
            __builtin_trap();
    }
    if (part.length > 0 && part.length < lines.size() && lines[part.length - 1].isHighSurrogate() &&
        lines[part.length].isLowSurrogate())
        __builtin_trap();
    for (int mode = 0; mode <= 4; ++mode) {
        const int keep = text::trimLength(text, 4091, mode);
        if (keep < 0 || keep > text.size())
            __builtin_trap();
        (void)text::analyze(text, mode, 512);
    }
    const QByteArray back = text::toGbk(text);
    if (back.size() > 2 * text.size())
        __builtin_trap();
    return 0;
}
