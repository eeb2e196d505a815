#pragma once
// What a UART reads off a line driven at another speed. Each byte goes out as a start bit (0),
// eight data bits from the lowest, and a stop bit (1); between bursts the line rests at 1. The
// receiver waits for a fall from 1 to 0, samples the middle of each of its own bit times, and
// takes the byte whatever its stop bit says (a framing error is not the firmware's to see), then
// waits for the next fall. At equal speeds it reads what was sent; at another speed it reads
// garbage, as a real receiver does: fewer or more bytes, rarely a 0xFD where one was sent.

#include <QByteArrayView>
#include <QList>

#include <cstdint>

namespace sim {

struct SampledByte {
    std::uint8_t value = 0;
    double endBits = 0.0; // when it was complete, in bit times of the sender from the burst's start
};

// The bytes a receiver at `readBaud` takes from `sent`, one burst at `sentBaud` after an idle line.
QList<SampledByte> sampleLine(QByteArrayView sent, int sentBaud, int readBaud);

} // namespace sim
