#include "sim/chip_options.h"

#include "sim/time_scale.h"

namespace sim {

namespace {

enum Index { TimeScale, Mute, WavDir };

} // namespace

ChipOptions::ChipOptions(Scope scope)
{
    const QString with = scope == Scope::WithEmulator ? QStringLiteral("With --emulator: ") : QString();
    m_options = {
        QCommandLineOption(QStringLiteral("time-scale"),
                           with + QStringLiteral("speed of the virtual chip's clock against real time, %1 to "
                                                 "%2 (default 1).")
                                      .arg(kMinTimeScale)
                                      .arg(kMaxTimeScale),
                           QStringLiteral("factor"), QStringLiteral("1")),
        QCommandLineOption(QStringLiteral("mute"),
                           with + QStringLiteral("the virtual chip does not speak aloud.")),
        QCommandLineOption(QStringLiteral("wav-dir"),
                           with + QStringLiteral("also write each utterance of the virtual chip to DIR as a "
                                                 "numbered WAV file."),
                           QStringLiteral("DIR")),
    };
    if (with.isEmpty()) {
        // A sentence of its own: its first letter is a capital.
        for (QCommandLineOption& option : m_options) {
            QString description = option.description();
            description[0] = description[0].toUpper();
            option.setDescription(description);
        }
    }
}

QString ChipOptions::firstGiven(const QCommandLineParser& parser) const
{
    for (const QCommandLineOption& option : m_options) {
        if (parser.isSet(option))
            return "--" + option.names().first();
    }
    return {};
}

std::optional<ChipVoiceOptions> ChipOptions::read(const QCommandLineParser& parser, QString* error) const
{
    ChipVoiceOptions chip;
    const QString scale = parser.value(m_options[TimeScale]);
    const std::optional<double> factor = parseTimeScale(scale);
    if (!factor) {
        *error = timeScaleUsage(scale);
        return std::nullopt;
    }
    chip.timeScale = *factor;
    chip.mute = parser.isSet(m_options[Mute]);
    chip.wavDir = parser.value(m_options[WavDir]);
    // An empty folder name would quietly write no file at all.
    if (parser.isSet(m_options[WavDir]) && chip.wavDir.isEmpty()) {
        *error = QStringLiteral("--wav-dir needs a folder");
        return std::nullopt;
    }
    return chip;
}

} // namespace sim
