#pragma once
// espeak-ng with the Mandarin voice cmn-latn-pinyin, synthesizing into memory. espeak-ng keeps
// global state: one engine per process, used from one thread only (the speech worker's).
//
// The voice is cmn-latn-pinyin, not cmn: in Debian 12 the plain cmn voice reads the tone
// digits of many syllables as English words ("ni three hao three").
//
// Attributes on espeak's scales: speed level s is 175 words a minute × 2^((s − 5) / 5) (half at
// [s0], twice at [s10]); pitch level t is espeak's pitch 10·t (50 its default); volume level v
// is espeak's volume 100 × volumeGain(v).

#include "speech/utterance.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace speech {

class EspeakEngine {
public:
    static constexpr const char* kVoiceName = "cmn-latn-pinyin";

    EspeakEngine();
    ~EspeakEngine();
    EspeakEngine(const EspeakEngine&) = delete;
    EspeakEngine& operator=(const EspeakEngine&) = delete;

    // False with a reason when espeak-ng or its data cannot be found.
    bool open(QString* error);
    bool isOpen() const;
    int sampleRate() const; // espeak's own (22050 Hz), 0 until open

    // Receives samples as they are made; returns false to stop the synthesis.
    using Samples = std::function<bool(const std::int16_t* samples, int count)>;
    // Speaks one piece of speech; false when it was stopped or espeak failed.
    bool speak(const QString& text, const VoiceSettings& settings, const Samples& out);

    // espeak's phoneme mnemonics for the text in the voice, as "espeak-ng -x" shows them.
    QString phonemes(const QString& text);

private:
    bool selectVoice(const VoiceSettings& settings);

    int m_sampleRate = 0;
    int m_voice = -1; // the [m] voice selected last
};

// The text as espeak is to read it: under [n1] digits are read one by one.
QString textForEspeak(const QString& text, VoiceSettings::Numbers numbers);

} // namespace speech
