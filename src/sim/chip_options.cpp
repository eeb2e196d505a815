/*
 * Builds the virtual chip's command-line options and turns the parsed values into
 * ChipVoiceOptions. A program adds options() to its parser, lets it process the command line, then
 * hands the same parser to firstGiven() and read(). Both look the options up in the list made by
 * the constructor, and read() stops at the first value it refuses.
 */
#include "sim/chip_options.h"

#include "sim/time_scale.h"

#include <QCoreApplication>

namespace sim {

namespace {

// Positions in m_options, so the order must match the list built in the constructor; otherwise one
// option's value would be read as another's.
enum Index { TimeScale, Mute, WavDir, ChipBaud };

constexpr int kMaxChipBaud = 4'000'000;

} // namespace

ChipOptions::ChipOptions(Scope scope)
{
    // Whole sentences for each scope, so that a translation can word each as a whole.
    const bool with = scope == Scope::WithEmulator;
    // translate() gets a variable here, so QT_TRANSLATE_NOOP marks each literal for extraction
    // under the same context. The lookup happens at construction, so a translator has to be
    // installed before that.
    const auto text = [](const char* sentence) {
        return QCoreApplication::translate("sim::ChipOptions", sentence);
    };
    m_options = {
        QCommandLineOption(
            QStringLiteral("time-scale"),
            (with ? text(QT_TRANSLATE_NOOP(
                        "sim::ChipOptions",
                        "With --emulator: speed of the virtual chip's clock against real time, %1 to %2 "
                        "(default 1)."))
                  : text(QT_TRANSLATE_NOOP(
                        "sim::ChipOptions",
                        "Speed of the virtual chip's clock against real time, %1 to %2 (default 1).")))
                .arg(kMinTimeScale)
                .arg(kMaxTimeScale),
            QStringLiteral("factor"), QStringLiteral("1")),
        QCommandLineOption(
            QStringLiteral("mute"),
            with ? text(QT_TRANSLATE_NOOP("sim::ChipOptions",
                                          "With --emulator: the virtual chip does not speak aloud."))
                 : text(QT_TRANSLATE_NOOP("sim::ChipOptions", "The virtual chip does not speak aloud."))),
        QCommandLineOption(
            QStringLiteral("wav-dir"),
            with ? text(QT_TRANSLATE_NOOP(
                       "sim::ChipOptions",
                       "With --emulator: also write each utterance of the virtual chip to DIR as a numbered "
                       "WAV file."))
                 : text(QT_TRANSLATE_NOOP(
                       "sim::ChipOptions",
                       "Also write each utterance of the virtual chip to DIR as a numbered WAV file.")),
            QStringLiteral("DIR")),
        QCommandLineOption(
            QStringLiteral("chip-baud"),
            with ? text(QT_TRANSLATE_NOOP(
                       "sim::ChipOptions",
                       "With --emulator: the virtual chip's own line speed; bytes sent at another speed "
                       "reach it as garbage (default: the speed the console sets)."))
                 : text(QT_TRANSLATE_NOOP(
                       "sim::ChipOptions",
                       "The virtual chip's own line speed; bytes sent at another speed reach it as garbage "
                       "(default: the speed the other end sets).")),
            QStringLiteral("baud")),
    };
}

// Goes by the order of the list, not of the command line: --mute --time-scale 2 yields
// --time-scale. A default value does not count as given.
QString ChipOptions::firstGiven(const QCommandLineParser& parser) const
{
    for (const QCommandLineOption& option : m_options) {
        if (parser.isSet(option))
            return "--" + option.names().first();
    }
    return {};
}

// error must point to a string, as a refusal writes to it unchecked; on success it is left alone.
std::optional<ChipVoiceOptions> ChipOptions::read(const QCommandLineParser& parser, QString* error) const
{
    ChipVoiceOptions chip;
    // Without the option this is its default, 1, so no separate case is needed.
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
        *error = QCoreApplication::translate("sim::ChipOptions", "--wav-dir needs a folder");
        return std::nullopt;
    }
    // When the option is not given, baudRate keeps 0, the terminal's speed.
    if (parser.isSet(m_options[ChipBaud])) {
        bool ok = false;
        const QString baud = parser.value(m_options[ChipBaud]);
        chip.baudRate = baud.toInt(&ok);
        // toInt() clears ok for text such as 9600x or a number too big for int. Zero is refused
        // because it already stands for the terminal's speed, and 5000000 is over the limit.
        if (!ok || chip.baudRate <= 0 || chip.baudRate > kMaxChipBaud) {
            *error = QCoreApplication::translate("sim::ChipOptions",
                                                 "--chip-baud takes a speed from %1 to %2, not '%3'")
                         .arg(1)
                         .arg(kMaxChipBaud)
                         .arg(baud);
            return std::nullopt;
        }
    }
    return chip;
}

} // namespace sim
