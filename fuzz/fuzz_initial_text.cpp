// The initial text file's bytes, decoded as code page 936 and then measured and encoded as the
// send-text box would be.

#include "text/gbk.h"
#include "text/text_stats.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QString text = text::fromGbk(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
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
