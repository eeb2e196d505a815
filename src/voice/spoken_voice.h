#pragma once
// The virtual chip's voice as its host sees it: speech::Voice behind sim::ChipVoice. The voice
// module (module.cpp) makes one for the programs; tests make one directly.

#include "sim/chip_voice.h"
#include "speech/voice.h"

namespace voice {

class SpokenVoice : public sim::ChipVoice {
public:
    SpokenVoice(speech::Voice::Options options, sim::ChipVoiceHost host);

    void setTimeScale(double scale) override;
    void perform(const sim::VoiceCommand& command) override;

    speech::Voice& voice();

private:
    speech::Voice m_voice;
};

// A factory for sim::PtyChip::enableVoice() that makes a SpokenVoice with these options (the
// chip's time scale in place of theirs) and shows it to `made`, for tests and benchmarks.
sim::ChipVoiceFactory spokenVoiceFactory(speech::Voice::Options options,
                                         std::function<void(SpokenVoice&)> made = {});

// The voice the programs get: the chip host's options, the default audio output.
std::unique_ptr<sim::ChipVoice> makeSpokenVoice(const sim::ChipVoiceOptions& options,
                                                sim::ChipVoiceHost host);

} // namespace voice
