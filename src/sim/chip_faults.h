#pragma once
// The faults tqx-chip-sim plays on demand, for testing how a board's firmware copes with a chip
// that misbehaves, and the pure pieces that decide them frame by frame and byte by byte (a seeded
// generator: a run with the same seed refuses the same frames). The host (device_chip.h) applies
// the timing ones: late answers and the dropped line.

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <random>

namespace sim {

struct ChipFaults {
    int refuseEvery = 0;         // every Nth frame is answered 0x45 (0: none)
    double refuseShare = 0.0;    // this share of the frames, chosen at random, is answered 0x45
    quint32 seed = 1;            // of that choice
    bool neverAnswer = false;    // the chip sends nothing at all
    int answerLateMs = 0;        // every byte the chip sends goes out this much later
    int busyAfterMs = 0;         // after speech the chip stays busy this long (0x4E to queries, no 0x4F)
    int garbleEvery = 0;         // every Nth byte the chip sends is wrong (XOR 0x5A)
    int dropLineEvery = 0;       // after every Nth frame the device is closed and opened again
    int dropLineMs = 1000;       // how long it stays closed
    bool startInStandby = false; // the chip starts as after a standby frame: silent until woken

    bool any() const;
};

// Which frames are refused: every Nth, and of the others a seeded random share.
class FrameRefusal {
public:
    explicit FrameRefusal(const ChipFaults& faults);
    bool refuse(); // asked once for every frame, in order

private:
    int m_every;
    double m_share;
    quint64 m_frames = 0;
    std::mt19937 m_random;
    std::uniform_real_distribution<double> m_draw{0.0, 1.0};
};

// Every Nth byte sent, counted over the whole run, made wrong.
class ByteGarbler {
public:
    explicit ByteGarbler(int every) : m_every(every) {}
    void garble(QByteArray& bytes);

private:
    int m_every;
    quint64 m_bytes = 0;
};

} // namespace sim
