// The entry point of the voice module (tqx-voice.so), found by sim::loadVoiceModule().

#include "voice/spoken_voice.h"

extern "C" Q_DECL_EXPORT sim::ChipVoice* tqx_create_chip_voice(const sim::ChipVoiceOptions* options,
                                                               const sim::ChipVoiceHost* host)
{
    return voice::makeSpokenVoice(*options, *host).release();
}
