#pragma once
// The prompt tones of the virtual chip, made by the program: every name of the catalogue its own
// short melody of about a second, so that a listener (and a test) can tell one from another and
// from speech. Pure: the same name gives the same samples.

#include <QStringView>

#include <cstdint>
#include <vector>

namespace speech {

constexpr int kPromptToneMs = 1000;

// 16-bit mono samples at `sampleRate`; `volume` is the [v] level 0..10 (5 the default).
// Empty for a name outside the catalogue.
std::vector<std::int16_t> promptTone(QStringView name, int sampleRate, int volume);

// The factor a [v] level applies to the loudness of speech and tones alike (1 at level 5).
double volumeGain(int volume);

} // namespace speech
