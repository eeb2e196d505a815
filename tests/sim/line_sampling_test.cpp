// What a receiver at one speed reads off a line driven at another.

#include "sim/line_sampling.h"
#include "support/hex_text.h"

#include <gtest/gtest.h>

namespace {

QByteArray valuesOf(const QList<sim::SampledByte>& read)
{
    QByteArray bytes;
    for (const sim::SampledByte& b : read)
        bytes.append(char(b.value));
    return bytes;
}

TEST(LineSampling, AtTheSenderSpeedEveryByteIsReadWhenItsStopBitHasPassed)
{
    const QByteArray frame = support::fromHex("FD 00 06 01 01 C4 E3 BA C3");
    for (const int baud : {1200, 9600, 115200}) {
        const QList<sim::SampledByte> read = sim::sampleLine(frame, baud, baud);
        EXPECT_EQ(valuesOf(read), frame) << baud;
        ASSERT_EQ(read.size(), frame.size());
        for (qsizetype i = 0; i < read.size(); ++i)
            EXPECT_DOUBLE_EQ(read[i].endBits, double((i + 1) * 10)) << baud << " byte " << i;
    }
}

TEST(LineSampling, AtAnotherSpeedTheFrameIsGarbage)
{
    struct Case {
        int sent;
        int read;
    };
    const QByteArray frame = support::fromHex("FD 00 01 02");
    for (const Case c : {Case{9600, 4800}, Case{9600, 19200}, Case{4800, 9600}, Case{9600, 14400}}) {
        const QByteArray read = valuesOf(sim::sampleLine(frame, c.sent, c.read));
        EXPECT_NE(read, frame) << c.sent << " read at " << c.read;
        EXPECT_FALSE(read.contains(frame)) << c.sent << " read at " << c.read;
    }
    // Worked by hand: 0xFD at 9600 is, after its start bit, 1 0 1 1 1 1 1 1 then the stop bit. A
    // receiver at 19200 samples every half of a sender bit from 0.25: start 0 (0.25), then data
    // 0 (0.75, still the start bit), 1, 1, 0, 0, 1, 1, 1 -> 0xE6, and only one byte.
    EXPECT_EQ(valuesOf(sim::sampleLine(support::fromHex("FD"), 9600, 19200)), support::fromHex("E6"));
}

} // namespace
