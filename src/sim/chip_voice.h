#pragma once
// What the virtual chip's host needs of a voice: it is told what the chip asks (VoiceCommand)
// and says when an utterance has played out. The voice proper (espeak-ng, the audio output) is a
// module of its own, loaded when the chip first has something to say (voice_module.h), so that
// a console that never speaks does not load it. The module implements this class and exports
// kCreateChipVoice with C linkage.

#include "sim/virtual_chip.h"

#include <QString>

#include <functional>
#include <memory>

namespace sim {

struct ChipVoiceOptions {
    bool mute = false;
    QString wavDir; // empty: no files
    double timeScale = 1.0;
    int baudRate = 0; // the chip's own line speed; 0: the one its terminal is set to
};

// Called on the thread the voice was made on.
struct ChipVoiceHost {
    std::function<void(quint64 id)> playedOut;
    std::function<void(const QString& text)> notice; // said once each: no sound server, ...
    // A WAV file asked for is missing or not whole (each time; the notice says the first once).
    std::function<void(const QString& reason)> wavFailed;
};

class ChipVoice {
public:
    virtual ~ChipVoice() = default;
    virtual void setTimeScale(double scale) = 0;
    virtual void perform(const VoiceCommand& command) = 0;
};

// Makes a voice, or gives the reason why there is none.
using ChipVoiceFactory = std::function<std::unique_ptr<ChipVoice>(const ChipVoiceOptions& options,
                                                                  ChipVoiceHost host, QString* error)>;

// The module's entry point: a new voice that the caller owns.
using CreateChipVoice = ChipVoice* (*)(const ChipVoiceOptions* options, const ChipVoiceHost* host);
inline constexpr char kCreateChipVoice[] = "tqx_create_chip_voice";

} // namespace sim
