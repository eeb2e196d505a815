// The hex entry box: any text the user can type or paste.

#include "tools/hex_text.h"

#include <QString>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const tools::HexParse parsed = tools::parseHex(text);
    if (parsed.ok && !parsed.bytes.isEmpty()) {
        // Never more bytes than complete pairs fit in the text.
        if (parsed.bytes.size() > (text.size() + 1) / 3)
            __builtin_trap();
        for (int mode = 0; mode <= 4; ++mode)
            (void)tools::withSynthesisHeader(parsed.bytes, mode);
    }
    return 0;
}
