// A burst of bytes received on the serial link.

#include "serial/reply_interpreter.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QByteArrayView burst(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& prefix : {QString(), QStringLiteral("0x")}) {
        const QList<serial::ReplyLine> lines = serial::interpretBurst(burst, prefix);
        if (lines.size() > 2)
            __builtin_trap();
        for (const serial::ReplyLine& line : lines)
            if (line.line.contains(QLatin1Char('\r')) || line.line.contains(QLatin1Char('\n')))
                __builtin_trap(); // a reply must never break a line of the log
    }
    return 0;
}
