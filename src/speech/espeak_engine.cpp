/*
 * Turns text into 16-bit samples with espeak-ng's synchronous synthesis. open() claims the
 * process-wide library, selects the voice and installs the callback. speak() then sets the voice
 * variant, rate, pitch and volume and blocks while espeak-ng hands each piece of sound to
 * onSamples(), which passes it on to the caller's function. The context that joins the two lives
 * on speak()'s stack and travels as espeak's user data. Until open() has succeeded, speak()
 * returns false and phonemes() an empty string.
 */
#include "speech/espeak_engine.h"

#include "speech/espeak_data.h"
#include "speech/prompt_tone.h"

#include <espeak-ng/speak_lib.h>

#include <QByteArray>

#include <atomic>
#include <cmath>

namespace speech {

namespace {

constexpr int kBufferMs = 40; // samples reach the caller in pieces of this length
constexpr double kNormalRate = espeakRATE_NORMAL;

// espeak-ng is a process-wide library: a second engine would share (and break) its state.
std::atomic<bool> g_engineExists{false};

// Initialized once for the life of the process: espeak-ng 1.51 hangs in a second
// espeak_Initialize after espeak_Terminate. The engines that follow one another (each on its
// own thread, never two at once) share it.
int initializeOnce()
{
    // Without "don't exit" espeak-ng ends the process when its data is missing.
    static const QByteArray data = espeakDataFolder();
    // The result is kept, a failure included: later calls return the same value without trying
    // again.
    static const int rate =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kBufferMs, data.isEmpty() ? nullptr : data.constData(),
                          espeakINITIALIZE_DONT_EXIT);
    return rate;
}

struct SynthContext {
    const EspeakEngine::Samples* out;
    bool stopped = false;
};

// Returning 0 lets the synthesis go on, 1 ends it. A call without samples carries no sound and
// goes on; once the caller has refused a piece, it gets no further ones.
int onSamples(short* samples, int count, espeak_EVENT* events)
{
    auto* context = static_cast<SynthContext*>(events->user_data);
    if (!context || context->stopped)
        return 1;
    if (count > 0 && samples && !(*context->out)(reinterpret_cast<const std::int16_t*>(samples), count)) {
        context->stopped = true;
        return 1; // espeak stops the synthesis
    }
    return 0;
}

} // namespace

EspeakEngine::EspeakEngine() = default;

EspeakEngine::~EspeakEngine()
{
    // Only an engine that opened holds the claim; one that was refused must not clear another's.
    // The library itself stays initialized for the next engine.
    if (isOpen())
        g_engineExists = false;
}

bool EspeakEngine::open(QString* error)
{
    if (isOpen())
        return true;
    // Tests and claims in one step, so that of two engines opening at once only one gets through.
    if (g_engineExists.exchange(true)) {
        if (error)
            *error = QStringLiteral("espeak-ng is already in use by another engine");
        return false;
    }
    const int rate = initializeOnce();
    if (rate <= 0 || espeak_SetVoiceByName(kVoiceName) != EE_OK) {
        // m_sampleRate is still 0 here, so the destructor would not give the claim back.
        g_engineExists = false;
        if (error)
            *error =
                QStringLiteral("espeak-ng or its voice %1 is not installed (Debian package espeak-ng-data)")
                    .arg(QLatin1String(kVoiceName));
        return false;
    }
    espeak_SetSynthCallback(onSamples);
    m_sampleRate = rate;
    m_voice = VoiceSettings::kDefaultVoice;
    return true;
}

bool EspeakEngine::isOpen() const
{
    return m_sampleRate > 0;
}
int EspeakEngine::sampleRate() const
{
    return m_sampleRate;
}

bool EspeakEngine::selectVoice(const VoiceSettings& settings)
{
    if (settings.voice == m_voice)
        return true;
    const char* variant = voiceVariant(settings.voice);
    // espeak takes a variant after a plus sign in the voice's name; an empty variant leaves the
    // plain voice. On failure m_voice keeps its old value, so the next call tries again.
    const QByteArray name = *variant ? QByteArray(kVoiceName) + '+' + variant : QByteArray(kVoiceName);
    if (espeak_SetVoiceByName(name.constData()) != EE_OK)
        return false;
    m_voice = settings.voice;
    return true;
}

bool EspeakEngine::speak(const QString& text, const VoiceSettings& settings, const Samples& out)
{
    if (!isOpen() || !selectVoice(settings))
        return false;
    // A voice change resets espeak's parameters: set them after it, for every piece.
    const double rate = kNormalRate * std::exp2(double(settings.speed - VoiceSettings::kDefaultLevel) / 5.0);
    // Speed level 7 gives 175 × 2^0.4, about 230.9, set as 231 words a minute. The last argument 0
    // makes the value absolute, not relative to the one before.
    espeak_SetParameter(espeakRATE, int(std::lround(rate)), 0);
    espeak_SetParameter(espeakPITCH, settings.pitch * 10, 0);
    // Level 0 has a gain of 0.05 and gives volume 5; level 10 gives 200.
    espeak_SetParameter(espeakVOLUME, int(std::lround(100.0 * volumeGain(settings.volume))), 0);
    const QByteArray utf8 = textForEspeak(text, settings.numbers).toUtf8();
    SynthContext context{&out};
    // The size counts the terminating zero. The call returns only when the synthesis is over, so
    // the text and the context outlive every callback.
    const espeak_ERROR result = espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, &context);
    return result == EE_OK && !context.stopped;
}

QString EspeakEngine::phonemes(const QString& text)
{
    if (!isOpen())
        return {};
    // m_voice records this change too, so the next speak() selects its own voice again where it
    // differs.
    selectVoice(VoiceSettings{});
    const QByteArray utf8 = text.toUtf8();
    const void* cursor = utf8.constData();
    QString result;
    // Each call takes one clause and moves the cursor past it; espeak sets the cursor to null at
    // the end of the text.
    while (cursor) {
        const char* clause = espeak_TextToPhonemes(&cursor, espeakCHARS_UTF8, 0);
        if (!clause)
            break;
        if (!result.isEmpty())
            result += QLatin1Char(' ');
        result += QString::fromUtf8(clause);
    }
    return result;
}

QString textForEspeak(const QString& text, VoiceSettings::Numbers numbers)
{
    if (numbers != VoiceSettings::Numbers::Digits)
        return text;
    QString spaced;
    spaced.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        spaced += text[i];
        // A space goes only between two neighbouring ASCII digits: "2024" becomes "2 0 2 4", and
        // "3.14" becomes "3.1 4".
        const bool digitPair = i + 1 < text.size() && text[i].unicode() >= u'0' &&
                               text[i].unicode() <= u'9' && text[i + 1].unicode() >= u'0' &&
                               text[i + 1].unicode() <= u'9';
        if (digitPair)
            spaced += QLatin1Char(' ');
    }
    return spaced;
}

} // namespace speech
