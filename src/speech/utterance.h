#pragma once
// What the virtual chip says for the text of a frame: the text decoded by its encoding byte and
// cut into pieces (a sentence of speech, a prompt tone, a pause), each with the attributes its
// tags leave in force. Pure: no espeak, no audio, no Qt event loop.
//
// The tags the chip honours (anything else between brackets, up to ten printable ASCII
// characters, is skipped and never spoken):
//   [v0]..[v10]  volume         [s0]..[s10]  speed          [t0]..[t10]  pitch
//   [m3] [m51]..[m55]  voice (see voiceVariant())
//   [x0] prompt-tone names are read as text, [x1] they are played as tones (the default)
//   [n1] numbers read digit by digit, [n2] as values, [n0] as espeak decides (the default)
//   [pN] a pause of N ms
//   [d]  every attribute back to its default
// Tags hold across texts until changed: the caller keeps the VoiceSettings between frames.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace speech {

struct VoiceSettings {
    enum class Numbers { Auto, Digits, Values };

    static constexpr int kDefaultLevel = 5;
    static constexpr int kMaxLevel = 10;
    static constexpr int kDefaultVoice = 3; // [m3]

    int volume = kDefaultLevel;
    int speed = kDefaultLevel;
    int pitch = kDefaultLevel;
    int voice = kDefaultVoice; // 3, or 51..55
    bool promptTones = true;
    Numbers numbers = Numbers::Auto;

    bool operator==(const VoiceSettings&) const = default;
};

struct Piece {
    enum class Kind { Speech, Tone, Pause };
    Kind kind = Kind::Speech;
    QString text; // Speech: at most one sentence; Tone: the prompt-tone name
    int pauseMs = 0;
    VoiceSettings settings; // in force for this piece

    bool operator==(const Piece&) const = default;
};

// The longest pause a [pN] tag asks for that is honoured; a longer one is cut to it.
constexpr int kMaxPauseMs = 60000;

// Text bytes in the frame's encoding (0 GB2312 and 1 GBK as code page 936, 2 Big5 as code
// page 950, 3 UTF-16LE, 4 UTF-16BE) as Unicode; what cannot be decoded becomes U+FFFD, a
// trailing odd byte of UTF-16 is dropped. Any other encoding decodes to nothing.
QString decodeText(QByteArrayView bytes, std::uint8_t encoding);

// Applies the tags of `text` to `settings` in order and returns what is to be heard. Speech is
// cut after each sentence end (。！？；!?; and line breaks) so that a long text can start playing
// while the rest is being made.
std::vector<Piece> readMarkup(QStringView text, VoiceSettings& settings);

// True when the pieces hold anything to hear but pauses: a text of tags only is no speech.
bool isSpoken(const std::vector<Piece>& pieces);

// Length of the prompt-tone name at the start of `text`, or 0.
qsizetype promptToneNameLength(QStringView text);

// The espeak voice variant of a [m..] voice: "" for [m3] (the voice's own sound), "f1" for
// [m51], "m1" for [m52], "f2" for [m53], "m4" for [m54], "f4" for [m55].
const char* voiceVariant(int voice);

} // namespace speech
