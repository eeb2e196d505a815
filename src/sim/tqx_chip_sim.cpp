// tqx-chip-sim: the virtual chip alone on a pseudo terminal, for trying other software against
// it. The first line on stdout is the terminal's path; frames and replies are logged on stderr,
// never at the cost of an answer: while nobody reads stderr, log lines are dropped and counted.

#include "sim/chip_options.h"
#include "sim/pty_chip.h"
#include "sim/stderr_log.h"
#include "sim/stop_signals.h"
#include "sim/voice_module.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <optional>

namespace {

const char* outcomeName(sim::VirtualChip::FrameOutcome outcome)
{
    switch (outcome) {
    case sim::VirtualChip::FrameOutcome::Accepted:
        return "accepted";
    case sim::VirtualChip::FrameOutcome::Rejected:
        return "rejected";
    case sim::VirtualChip::FrameOutcome::Ignored:
        return "ignored (standby)";
    }
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    sim::StopSignals::block();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tqx-chip-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TQX_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Virtual TQX2740 chip on a pseudo terminal. Prints the terminal's path, then "
                       "answers frames on it until interrupted."));
    parser.addHelpOption();
    parser.addVersionOption();
    const sim::ChipOptions chipOptions(sim::ChipOptions::Scope::Always);
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Do not log frames and replies."));
    parser.addOptions(chipOptions.options());
    parser.addOption(quiet);
    if (!parser.parse(app.arguments())) {
        // An unknown option or a missing value is a usage error like a value out of range.
        std::fprintf(stderr, "tqx-chip-sim: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "tqx-chip-sim: unexpected argument '%s'\n",
                     qPrintable(parser.positionalArguments().first()));
        return 2;
    }

    QString usage;
    const std::optional<sim::ChipVoiceOptions> voiceOptions = chipOptions.read(parser, &usage);
    if (!voiceOptions) {
        std::fprintf(stderr, "tqx-chip-sim: %s\n", qPrintable(usage));
        return 2;
    }

    const sim::StopSignals stopSignals;
    if (!stopSignals.ok())
        return 1;

    sim::PtyChip chip;
    chip.setTimeScale(voiceOptions->timeScale);
    chip.setBaudRate(voiceOptions->baudRate);
    sim::StderrLog log;
    chip.enableVoice(*voiceOptions, sim::loadVoiceModule);
    QObject::connect(&chip, &sim::PtyChip::voiceNotice, &app,
                     [&log](const QString& text) { log.line("tqx-chip-sim: " + text.toUtf8()); });
    if (!parser.isSet(quiet)) {
        QObject::connect(&chip, &sim::PtyChip::frameReceived, &app,
                         [&log](const QByteArray& frame, sim::VirtualChip::FrameOutcome outcome) {
                             log.line("<- " + frame.toHex(' ').toUpper() + "  " + outcomeName(outcome));
                         });
        QObject::connect(&chip, &sim::PtyChip::bytesSent, &app,
                         [&log](const QByteArray& bytes) { log.line("-> " + bytes.toHex(' ').toUpper()); });
    }
    QObject::connect(&chip, &sim::PtyChip::stopped, &app, [&log] {
        log.line("tqx-chip-sim: the pseudo terminal is gone");
        QCoreApplication::exit(1);
    });

    QString error;
    if (!chip.open(&error)) {
        std::fprintf(stderr, "tqx-chip-sim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(chip.slavePath()));
    std::fflush(stdout);

    const int code = app.exec();
    // A normal stop is not the pty vanishing: no message for it.
    QObject::disconnect(&chip, &sim::PtyChip::stopped, &app, nullptr);
    chip.close();
    return code;
}
