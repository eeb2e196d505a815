#include "sim/line_sampling.h"

#include <cmath>

namespace sim {

namespace {

constexpr int kBitsPerByte = 10;

// The level of sender bit `index` of the burst; the idle line before and after it is 1.
int level(QByteArrayView sent, qint64 index)
{
    if (index < 0 || index >= sent.size() * kBitsPerByte)
        return 1;
    const qint64 bit = index % kBitsPerByte;
    if (bit == 0)
        return 0;
    if (bit == kBitsPerByte - 1)
        return 1;
    return (std::uint8_t(sent[index / kBitsPerByte]) >> (bit - 1)) & 1;
}

} // namespace

QList<SampledByte> sampleLine(QByteArrayView sent, int sentBaud, int readBaud)
{
    QList<SampledByte> read;
    if (sentBaud <= 0 || readBaud <= 0)
        return read;
    const qint64 bits = sent.size() * kBitsPerByte;
    // Times in sender bit times; one receiver bit is `ratio` of them.
    const double ratio = double(sentBaud) / double(readBaud);
    const auto at = [&](double t) { return level(sent, qint64(std::floor(t))); };
    double from = -1.0; // the receiver looks for a fall after this time
    for (;;) {
        // The next fall from 1 to 0 starts at a sender bit boundary after `from`.
        qint64 edge = qint64(std::floor(from)) + 1;
        while (edge < bits && !(level(sent, edge - 1) == 1 && level(sent, edge) == 0))
            ++edge;
        if (edge >= bits)
            return read;
        const double start = double(edge);
        if (at(start + ratio / 2) != 0) { // a glitch, not a start bit
            from = start + ratio / 2;
            continue;
        }
        std::uint8_t value = 0;
        for (int k = 0; k < 8; ++k)
            value |= std::uint8_t(at(start + ratio * (1.5 + k)) << k);
        const double stop = start + ratio * 9.5;
        read.append(SampledByte{value, start + ratio * kBitsPerByte});
        from = stop;
    }
}

} // namespace sim
