#include "speech/prompt_tone.h"

#include "demo/prompt_tones.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace speech {

namespace {

constexpr double kBaseHz = 440.0;
constexpr int kSemitoneSpan = 24;           // base notes two octaves wide
constexpr int kPatterns = 5;                // 117 names / 24 base notes: five note patterns suffice
constexpr double kPeak = 9000.0;            // at level 5: loud enough, and clear of clipping at level 10
constexpr double kRampMs = 8.0;             // fade in and out of each note, so that it does not click
constexpr int kIntervals[] = {0, 4, 7, 12}; // the notes of a pattern climb a major chord

} // namespace

double volumeGain(int volume)
{
    // Loudness in proportion to the level, twice the default at level 10; level 0 is very quiet
    // but not silent.
    return std::max(0.25, double(std::clamp(volume, 0, 10))) / 5.0;
}

std::vector<std::int16_t> promptTone(QStringView name, int sampleRate, int volume)
{
    static const QStringList names = demo::promptToneNames();
    const qsizetype index = names.indexOf(name.toString());
    if (index < 0 || sampleRate <= 0)
        return {};
    // Name k: base note k mod 24 semitones above A4, pattern k div 24 (1 to 5 notes in the
    // second); no two names share both.
    const double baseHz = kBaseHz * std::exp2(double(index % kSemitoneSpan) / 12.0);
    const int notes = 1 + int(index / kSemitoneSpan) % kPatterns;
    const int total = sampleRate * kPromptToneMs / 1000;
    const int perNote = total / notes;
    const double ramp = kRampMs * sampleRate / 1000.0;
    const double peak = kPeak * volumeGain(volume);
    std::vector<std::int16_t> samples(size_t(total), 0);
    for (int note = 0; note < notes; ++note) {
        const double hz = baseHz * std::exp2(kIntervals[note % 4] / 12.0) * (note >= 4 ? 2.0 : 1.0);
        for (int i = 0; i < perNote; ++i) {
            const double envelope = std::min({1.0, i / ramp, (perNote - 1 - i) / ramp});
            const double phase = 2.0 * std::numbers::pi * hz * i / sampleRate;
            // A little of the octave above gives the tone a bell's colour.
            const double value = peak * envelope * (0.8 * std::sin(phase) + 0.2 * std::sin(2.0 * phase));
            samples[size_t(note * perNote + i)] = std::int16_t(std::clamp(value, -32767.0, 32767.0));
        }
    }
    return samples;
}

} // namespace speech
