// The virtual chip's frame reassembly: any byte stream, arriving in any pieces, at any times.

#include "sim/virtual_chip.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    sim::VirtualChip chip;
    qint64 now = 0;
    chip.powerOn(now);
    size_t i = 0;
    while (i < size) {
        // One control byte: the piece's length and how much time passes before it.
        const std::uint8_t control = data[i++];
        const size_t piece = std::min<size_t>(size - i, size_t(control & 0x1F) + 1);
        now += (control >> 5) * 40; // 0 to 280 ms: stalls both shorter and longer than 100 ms
        chip.advance(now);
        chip.receive(QByteArrayView(reinterpret_cast<const char*>(data + i), qsizetype(piece)), now);
        i += piece;
        (void)chip.takeOutput();
    }
    const qint64 next = chip.nextDeadlineMs();
    if (next >= 0)
        chip.advance(next);
    (void)chip.takeOutput();
    return 0;
}
