#pragma once
// Loads the voice module: tqx-voice.so (tqx-voice.dll on Windows) beside the executable, or,
// installed on Debian, in ../lib/tqx-console/ relative to it. Loaded once and never unloaded.

#include "sim/chip_voice.h"

namespace sim {

#ifdef Q_OS_WIN
inline constexpr char kVoiceModuleFile[] = "tqx-voice.dll";
#else
inline constexpr char kVoiceModuleFile[] = "tqx-voice.so";
#endif

// A ChipVoiceFactory. Without the module, or when it cannot be loaded, nullptr and the reason.
std::unique_ptr<ChipVoice> loadVoiceModule(const ChipVoiceOptions& options, ChipVoiceHost host,
                                           QString* error);

// Where loadVoiceModule() looks, in order.
QStringList voiceModulePaths();

} // namespace sim
