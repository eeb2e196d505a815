#pragma once
// The command-line options of every program that runs the virtual chip: --time-scale, --mute,
// --wav-dir and --chip-baud, defined here once with their help and their usage errors.

#include "sim/chip_voice.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <optional>

namespace sim {

class ChipOptions {
public:
    // Whether the program always runs the chip, or only with --emulator (the help then says so).
    enum class Scope { Always, WithEmulator };

    explicit ChipOptions(Scope scope);

    // The four options, to add to the program's parser.
    const QList<QCommandLineOption>& options() const { return m_options; }

    // The first of them the command line gives ("--mute"), or an empty string.
    QString firstGiven(const QCommandLineParser& parser) const;

    // What the command line asks of the chip: the clock's speed, its voice muted or not, the folder
    // of the WAV files (empty: none), its own line speed (0: the terminal's). Nothing, with the usage error
    // in *error (one line, no program name), when a value is refused.
    std::optional<ChipVoiceOptions> read(const QCommandLineParser& parser, QString* error) const;

private:
    QList<QCommandLineOption> m_options; // time-scale, mute, wav-dir, chip-baud
};

} // namespace sim
