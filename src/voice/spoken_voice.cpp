/*
 * Adapts speech::Voice to the chip's voice interface. Commands enter through perform() and go to
 * the one m_voice; its signals go back through the host's callbacks, connected at construction.
 * makeSpokenVoice() builds its voice with the same lambda that spokenVoiceFactory() returns.
 */
#include "voice/spoken_voice.h"

namespace voice {

SpokenVoice::SpokenVoice(speech::Voice::Options options, sim::ChipVoiceHost host)
    : m_voice(std::move(options))
{
    // With m_voice as the context object too, the callbacks run in its thread and end with it.
    QObject::connect(&m_voice, &speech::Voice::playedOut, &m_voice, host.playedOut);
    QObject::connect(&m_voice, &speech::Voice::notice, &m_voice, host.notice);
    // This callback may be left empty; connecting it anyway would make the signal call an empty
    // function.
    if (host.wavFailed)
        QObject::connect(&m_voice, &speech::Voice::wavFailed, &m_voice, host.wavFailed);
}

void SpokenVoice::setTimeScale(double scale)
{
    m_voice.setTimeScale(scale);
}

void SpokenVoice::perform(const sim::VoiceCommand& command)
{
    using Kind = sim::VoiceCommand::Kind;
    switch (command.kind) {
    case Kind::Speak:
        m_voice.speak(command.id, command.texts, command.encoding);
        break;
    case Kind::Tags:
        m_voice.applyTags(command.texts, command.encoding);
        break;
    case Kind::Pause:
        m_voice.pause();
        break;
    case Kind::Resume:
        m_voice.resume();
        break;
    case Kind::Stop:
        m_voice.stop();
        break;
    case Kind::Reset:
        m_voice.reset();
        break;
    }
}

speech::Voice& SpokenVoice::voice()
{
    return m_voice;
}

sim::ChipVoiceFactory spokenVoiceFactory(speech::Voice::Options options,
                                         std::function<void(SpokenVoice&)> made)
{
    return [options = std::move(options), made = std::move(made)](const sim::ChipVoiceOptions& chip,
                                                                  sim::ChipVoiceHost host, QString*) {
        // Copied, not moved, so that each call of the factory starts from the same options.
        speech::Voice::Options voice = options;
        voice.timeScale = chip.timeScale;
        auto spoken = std::make_unique<SpokenVoice>(std::move(voice), std::move(host));
        if (made)
            made(*spoken);
        return std::unique_ptr<sim::ChipVoice>(std::move(spoken));
    };
}

std::unique_ptr<sim::ChipVoice> makeSpokenVoice(const sim::ChipVoiceOptions& options, sim::ChipVoiceHost host)
{
    speech::Voice::Options voice;
    voice.mute = options.mute;
    voice.wavDir = options.wavDir;
    // The lambda fills in timeScale, left unset above, and ignores its last argument, so null will
    // do.
    return spokenVoiceFactory(voice)(options, std::move(host), nullptr);
}

} // namespace voice
