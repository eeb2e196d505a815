#pragma once
// The sound card's output on this platform, behind one interface: libpulse's on Debian
// (pulse_output.h), waveOut's on Windows (wave_output.h). Both fall back to the silent clock.

#ifdef _WIN32
#include "speech/wave_output.h"
namespace speech {
using SoundCardOutput = WaveOutput;
}
#else
#include "speech/pulse_output.h"
namespace speech {
using SoundCardOutput = PulseOutput;
}
#endif
