#pragma once
// The bridge board in-process: a HidBackend whose one device behaves as the USB-SPI bridge with
// the virtual chip behind it.
//
// What the board does with the reports it is given:
// - full report (0xFC): keeps its 31 bytes and answers 0x5E;
// - last report (0xBC): adds its bytes, answers 0x5E (unless it acknowledges full reports
//   only), then hands the whole frame to the chip and answers by the chip's state before the
//   frame: 0xAA idle (or standby), 0xAB paused, 0xAC speaking; a status query (FD 00 01 21) that
//   finds the chip speaking is the hardware query and answers 0xAD instead;
// - short report (anything else at index 1): the three bytes go to the chip as they are (the
//   board cannot tell padding from zero bytes), answered by state like a frame, without 0x5E.
// Every byte the chip sends afterwards (0x41, the 0x4F at the end of speech, ...) follows as an
// input report of its own. Input reports are 33 bytes: report id 0, the code, zeros.
//
// How the board acknowledges is a choice (Acknowledgements): every full and last report, or full
// reports only; late, paced, never, each more than once, or held and let out in bursts. Boards
// of both kinds are met in the field, and the console has to work with either.
//
// Like hidraw, every open device gets every input report made while it is open; nothing is
// kept for a device opened later. The board's clock is real time (optionally scaled), or a
// manual clock that moves only when a test calls advanceClock(). All members may be called from any thread.

#include "bridge/hid_device.h"
#include "sim/chip_voice.h"
#include "sim/virtual_chip.h"

#include <QObject>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace sim {

namespace detail {
struct BridgeBoard;
}

class SimulatedBridge : public bridge::HidBackend {
public:
    // The ways a board answers the reports it is given with 0x5E.
    struct Acknowledgements {
        bool lastReports = true; // false: full reports only
        bool never = false;      // no 0x5E at all; the chip's codes still come
        int delayMs = 0;         // late: each 0x5E this many ms after its report
        int paceMs = 0;          // busy: each at least this many ms after the one before
        int copies = 1;          // twice (2) or more: every 0x5E comes this many times
        int burstMs = 0;         // bursts: held back and let out together at each multiple of this
        bool operator==(const Acknowledgements&) const = default;
    };

    // One entry of the board's log, with the board time it happened at.
    struct Event {
        enum class Kind {
            Written, // an output report the board was given (bytes: the whole report)
            Read,    // an input report read from the board (bytes: its code)
            ToChip,  // a frame (or a short report's bytes) handed to the chip
        };
        qint64 ms = 0;
        Kind kind = Kind::Written;
        QByteArray bytes;
    };

    struct Options {
        VirtualChip::Options chip;
        bool manualClock = false;
        QString path = QStringLiteral("sim:usb-spi-bridge");
        // The real clock only: board time = real elapsed time × timeScale (> 0), as the pty
        // chip's --time-scale.
        double timeScale = 1.0;
        // What the board has seen (reportsReceived, framesToChip, traffic) is kept for tests
        // that look back at it; a console left open for days keeps none of it.
        bool keepHistory = true;
        Acknowledgements acknowledgements;
    };

    SimulatedBridge();
    explicit SimulatedBridge(Options options);
    ~SimulatedBridge() override; // open devices fail from then on

    QList<bridge::HidDeviceInfo> enumerate(quint16 vendorId, quint16 productId) override;
    std::unique_ptr<bridge::HidDevice> open(const QString& path, QString* error) override;

    // The cable. Unplugged, the open devices fail every read and write and the enumeration
    // lists nothing; plugged in again, the chip powers up afresh and a new open is needed.
    void unplug();
    void plug();
    bool plugged() const;

    // How the board acknowledges from now on (0x5E already made keep their times).
    void setAcknowledgements(const Acknowledgements& acks);
    Acknowledgements acknowledgements() const;
    // Acknowledgements (0x5E) come this many ms late; later codes keep their order behind them.
    void setAckDelayMs(int ms);
    // The board answers one report after the other: each 0x5E comes at least this many ms after
    // the one before it, so reports written back to back are answered late, as a busy board does.
    void setAckPaceMs(int ms);
    // No acknowledgements at all; the chip's codes still come.
    void setSilent(bool silent);
    // Last reports are not acknowledged, full reports are (false), or both are (true).
    void setAcknowledgesLastReports(bool acknowledges);

    qint64 nowMs() const;
    // Manual clock only: moves time on, runs the chip up to it and wakes waiting reads.
    void advanceClock(qint64 ms);

    // Gives the board's chip a voice, as PtyChip::enableVoice() does: made by the factory when the
    // chip first has something to say, living on the calling thread (which runs an event loop),
    // its time scale the board's. Its notices, and the failure to make it, go to `notice`. Call
    // before the chip is first told anything.
    void enableVoice(ChipVoiceOptions options, ChipVoiceFactory factory,
                     std::function<void(const QString& text)> notice);

    // Runs f on the chip under the board's lock (fault knobs, state checks).
    void withChip(const std::function<void(VirtualChip&)>& f);
    VirtualChip::State chipState() const;

    // What the board has seen since it was made; empty unless Options::keepHistory.
    QList<QByteArray> reportsReceived() const; // every output report, as written
    QList<QByteArray> framesToChip() const;    // each frame (or short report's bytes) given to the chip
    // Every output report written ("W 00 FC": its first two bytes) and every input report read
    // ("R 5E": its code), in the order they happened.
    QStringList traffic() const;
    // Every report written, every input report read and every frame handed to the chip, in the
    // order they happened, with their board times.
    QList<Event> events() const;
    int openDevices() const; // devices open now
    int opens() const;       // successful opens so far

private:
    std::shared_ptr<detail::BridgeBoard> m_board;
    std::unique_ptr<QObject> m_voice; // the chip's voice and its link to the board
};

} // namespace sim
