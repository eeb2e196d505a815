// tqx-chip-sim: the virtual chip alone on a pseudo terminal, for trying other software against
// it; or, with --device, on a real serial line, playing the chip to a board's firmware, with the
// faults it asks for. On a pty the first line on stdout is the terminal's path; frames and
// replies are logged on stderr (with --json, as JSON lines on stdout), never at the cost of an
// answer: while nobody reads the log, its lines are dropped and counted.

#include "sim/chip_faults.h"
#include "sim/chip_options.h"
#include "sim/device_chip.h"
#include "sim/pty_chip.h"
#include "sim/stderr_log.h"
#include "sim/stop_signals.h"
#include "sim/voice_module.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// Runs the virtual chip in one of two ways, chosen by --device: a DeviceChip on a serial line with
// optional faults, or a PtyChip on a pseudo terminal with a voice. main() first settles the whole
// command line, where a table of FaultOption rows drives the range checks and fills one
// ChipFaults, and refuses combinations the chosen way cannot honour. Only then does it take over
// the stop signals, connect the chip's signals to a StderrLog, open the chip and enter the event
// loop. Handlers format a line and queue it; the log's own thread writes it.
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

// The line speeds a board's UART is likely to use.
constexpr std::array<int, 6> kBaudRates{4800, 9600, 19200, 38400, 57600, 115200};

// Checks the number against min and max in the unit the user typed, and only then scales and
// rounds it. With scale 1000, "1.5" gives 1500; with scale 1, "2.5" gives 3. Text that is no
// number or is out of range gives nullopt, never a clamped value.
std::optional<qint64> numberIn(const QString& text, double min, double max, double scale = 1.0)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < min || value > max)
        return std::nullopt;
    return qint64(std::llround(value * scale));
}

// Two upper-case digits per byte with a space between, so 0x4F 0x0A becomes "4F 0A" and empty
// input stays empty. No other characters can occur, which is why the JSON lines quote the result
// without escaping.
QByteArray hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toUpper();
}

// The faults of the command line, one option each: what it sets, and the range of its value.
struct FaultOption {
    // Its valueName decides how main() treats the row: when empty, the option is a bare switch,
    // set is called with 0, and min, max and scale are not used.
    QCommandLineOption option;
    // Both limits are inclusive and in the unit of the command line, before scale is applied; the
    // usage error prints them as they stand.
    double min = 0;
    double max = 0;
    double scale = 1; // the value × scale is stored (seconds to milliseconds)
    // Receives the scaled, rounded value. The setters cast without a check of their own, so min,
    // max and scale have to keep the value within the type of the field.
    std::function<void(sim::ChipFaults&, qint64)> set;
};

// Each row gives main() the option to register, the range to check and the setter to call. The
// limits keep the casts exact: 1e9 is below the int maximum of 2147483647, and 4294967295 is the
// largest quint32. A share travels through the integer as millionths: 0.25 becomes 250000 and the
// setter divides it back to 0.25.
QList<FaultOption> faultOptions()
{
    using F = sim::ChipFaults;
    // A day in milliseconds, 86400000, which fits an int. busy-after takes seconds, so its upper
    // limit is 86400, and its scale of 1000 leads back to the same number.
    constexpr double kMaxMs = 24.0 * 3600 * 1000;
    return {
        {{QStringLiteral("refuse-every"), QStringLiteral("With --device: answer every Nth frame 0x45."),
          QStringLiteral("N")},
         1,
         1e9,
         1,
         [](F& f, qint64 v) { f.refuseEvery = int(v); }},
        {{QStringLiteral("refuse-share"),
          QStringLiteral("With --device: answer this share of the frames (0 to 1), chosen at random, 0x45."),
          QStringLiteral("FRACTION")},
         0,
         1,
         1e6,
         [](F& f, qint64 v) { f.refuseShare = double(v) / 1e6; }},
        {{QStringLiteral("seed"),
          QStringLiteral("With --refuse-share: the seed of the random choice (default 1); the same "
                         "seed refuses the same frames."),
          QStringLiteral("N")},
         0,
         4294967295.0,
         1,
         [](F& f, qint64 v) { f.seed = quint32(v); }},
        {{QStringLiteral("never-answer"), QStringLiteral("With --device: send nothing at all.")},
         0,
         0,
         1,
         [](F& f, qint64) { f.neverAnswer = true; }},
        {{QStringLiteral("answer-late"),
          QStringLiteral("With --device: send every reply this many milliseconds late."),
          QStringLiteral("MS")},
         1,
         kMaxMs,
         1,
         [](F& f, qint64 v) { f.answerLateMs = int(v); }},
        {{QStringLiteral("busy-after"),
          QStringLiteral("With --device: after speaking, stay busy for this many seconds: 0x4E to "
                         "status queries, and the 0x4F only when they are over."),
          QStringLiteral("SECONDS")},
         0.001,
         kMaxMs / 1000,
         1000,
         [](F& f, qint64 v) { f.busyAfterMs = int(v); }},
        {{QStringLiteral("garble-every"),
          QStringLiteral("With --device: make every Nth byte sent wrong (XOR 0x5A)."), QStringLiteral("N")},
         1,
         1e9,
         1,
         [](F& f, qint64 v) { f.garbleEvery = int(v); }},
        {{QStringLiteral("drop-line-every"),
          QStringLiteral("With --device: after every Nth frame (answered), close the device and open it "
                         "again after --drop-line-ms."),
          QStringLiteral("N")},
         1,
         1e9,
         1,
         [](F& f, qint64 v) { f.dropLineEvery = int(v); }},
        {{QStringLiteral("drop-line-ms"),
          QStringLiteral("With --drop-line-every: how long the device stays closed (default 1000)."),
          QStringLiteral("MS")},
         0,
         kMaxMs,
         1,
         [](F& f, qint64 v) { f.dropLineMs = int(v); }},
        {{QStringLiteral("standby"),
          QStringLiteral("With --device: start in standby, silent until a wake-up frame.")},
         0,
         0,
         1,
         [](F& f, qint64) { f.startInStandby = true; }},
    };
}

} // namespace

// Returns 2 for a command line it refuses, 1 when the signals or the chip cannot be set up or the
// chip stops by itself, and 0 after a stop signal.
int main(int argc, char** argv)
{
    // Has to stay above anything that starts a thread, such as the log's writer: on Linux a thread
    // started earlier would keep SIGINT unblocked, and the signal could end the process there
    // without passing through the event loop.
    sim::StopSignals::block();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tqx-chip-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TQX_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Virtual TQX2740 chip on a pseudo terminal. Prints the terminal's path, then "
                       "answers frames on it until interrupted. With --device, the chip on a real "
                       "serial line, with faults on demand."));
    parser.addHelpOption();
    parser.addVersionOption();
    const sim::ChipOptions chipOptions(sim::ChipOptions::Scope::Always);
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Do not log frames and replies."));
    const QCommandLineOption device(
        QStringLiteral("device"),
        QStringLiteral("Play the chip on this serial device (a USB serial adapter wired to a board's "
                       "UART) instead of a pseudo terminal."),
        QStringLiteral("DEVICE"));
    const QCommandLineOption baud(
        QStringLiteral("baud"),
        QStringLiteral("With --device: the line speed, 4800 to 115200 (default 9600)."),
        QStringLiteral("RATE"), QStringLiteral("9600"));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("With --device: print every frame received and every reply sent as one JSON "
                       "object a line on standard output, with the time in milliseconds."));
    const QList<FaultOption> faults = faultOptions();
    parser.addOptions(chipOptions.options());
    parser.addOption(quiet);
    parser.addOptions({device, baud, json});
    for (const FaultOption& f : faults)
        parser.addOption(f.option);
    if (!parser.parse(app.arguments())) {
        // An unknown option or a missing value is a usage error like a value out of range.
        std::fprintf(stderr, "tqx-chip-sim: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    // Parses the same arguments again for what process() adds: it answers --help and --version and
    // ends the process. Errors have been caught by parse() above, since process() would exit with
    // 1 instead of 2.
    parser.process(app);
    // A device path given without --device lands here; if it were ignored, the program would
    // quietly run on a pseudo terminal instead.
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
    // Prints the message and hands back 2, so that a check can refuse the command line in a single
    // return statement.
    const auto usageError = [](const QString& what) {
        std::fprintf(stderr, "tqx-chip-sim: %s\n", qPrintable(what));
        return 2;
    };
    const bool onDevice = parser.isSet(device);
    // isSet is also true for an empty value, as a shell passes for an unset variable in --device
    // "$PORT".
    if (onDevice && parser.value(device).isEmpty())
        return usageError(QStringLiteral("--device needs a device"));
    // Runs without --device too, where value() gives the default 9600 and passes. The limit of 1e9
    // only keeps the cast to int in range; the table decides, so 14400 gets through numberIn and
    // is refused by find.
    const std::optional<qint64> baudRate = numberIn(parser.value(baud), 1, 1e9);
    if (!baudRate || std::find(kBaudRates.begin(), kBaudRates.end(), int(*baudRate)) == kBaudRates.end())
        return usageError(QStringLiteral("--baud takes 4800, 9600, 19200, 38400, 57600 or 115200, not '%1'")
                              .arg(parser.value(baud)));
    sim::ChipFaults chipFaults;
    // Names of the fault options in use, in the order of the table; the first one is quoted in the
    // error when --device is absent.
    QStringList given;
    for (const FaultOption& f : faults) {
        if (!parser.isSet(f.option))
            continue;
        const QString name = QStringLiteral("--") + f.option.names().first();
        given << name;
        if (f.option.valueName().isEmpty()) {
            f.set(chipFaults, 0);
            continue;
        }
        // Ranges are checked before the need for --device, so --refuse-every 0 on a pseudo
        // terminal is reported as out of range first.
        const std::optional<qint64> value = numberIn(parser.value(f.option), f.min, f.max, f.scale);
        if (!value)
            return usageError(QStringLiteral("%1 takes a number from %2 to %3, not '%4'")
                                  .arg(name)
                                  .arg(f.min, 0, 'g', 12)
                                  .arg(f.max, 0, 'g', 12)
                                  .arg(parser.value(f.option)));
        f.set(chipFaults, *value);
    }
    if (!onDevice) {
        // isSet is false for an option that only has its default, so the preset 9600 of --baud is
        // not taken for one the user gave.
        for (const QCommandLineOption* option : {&baud, &json}) {
            if (parser.isSet(*option))
                return usageError(
                    QStringLiteral("--%1 applies to --device only").arg(option->names().first()));
        }
        if (!given.isEmpty())
            return usageError(QStringLiteral("%1 applies to --device only").arg(given.first()));
    } else {
        // chip-baud, mute and wav-dir are looked up by name because their option objects are held
        // by ChipOptions. For a name the parser does not know, isSet only warns and gives false,
        // so a rename there has to be followed here.
        if (parser.isSet(QStringLiteral("chip-baud")))
            return usageError(QStringLiteral("with --device the line's speed is --baud: no --chip-baud"));
        for (const char* voiceOption : {"mute", "wav-dir"}) {
            if (parser.isSet(QString::fromLatin1(voiceOption)))
                return usageError(QStringLiteral("with --device the chip has no voice: no --%1")
                                      .arg(QLatin1String(voiceOption)));
        }
        if (parser.isSet(json) && parser.isSet(quiet))
            return usageError(QStringLiteral("--json and --quiet cannot be used together"));
    }
    // Reached only with --device or with no fault option given, so what remains is to check one
    // fault option that depends on another.
    if (parser.isSet(QStringLiteral("seed")) && !parser.isSet(QStringLiteral("refuse-share")))
        return usageError(QStringLiteral("--seed applies to --refuse-share only"));
    if (parser.isSet(QStringLiteral("drop-line-ms")) && !parser.isSet(QStringLiteral("drop-line-every")))
        return usageError(QStringLiteral("--drop-line-ms applies to --drop-line-every only"));

    // Needs the application object, as the Linux version creates a socket notifier. A SIGINT that
    // arrived while options were read is still pending there, and is read once exec() runs.
    const sim::StopSignals stopSignals;
    if (!stopSignals.ok())
        return 1;

    if (onDevice) {
        // The chip on a board's line: its frames and replies on stderr, or as JSON on stdout.
        sim::DeviceChip chip(chipFaults);
        chip.setTimeScale(voiceOptions->timeScale);
        // Standard output or standard error; a JSON line carries its own time.
        sim::StderrLog log(parser.isSet(json) ? 1 : 2, sim::StderrLog::kDefaultBacklogBytes,
                           parser.isSet(json) ? sim::StderrLog::Stamp::None
                                              : sim::StderrLog::Stamp::TimeOfDay);
        // Times in the JSON lines count from here, shortly before the device is opened, and not
        // from the time of day.
        QElapsedTimer clock;
        clock.start();
        // Goes through nanoseconds to keep the fraction of a millisecond: 12345678 ns is written
        // as 12.346.
        const auto t = [&clock] { return QByteArray::number(double(clock.nsecsElapsed()) / 1e6, 'f', 3); };
        if (parser.isSet(json)) {
            QObject::connect(&chip, &sim::DeviceChip::frameReceived, &app,
                             [&](const QByteArray& frame, sim::VirtualChip::FrameOutcome outcome) {
                                 // The outcome is cut at its first space, so "ignored (standby)"
                                 // becomes "ignored". A finished line reads
                                 // {"t":12.346,"received":"4F 0A","outcome":"ignored"}.
                                 log.line("{\"t\":" + t() + ",\"received\":\"" + hex(frame) +
                                          "\",\"outcome\":\"" +
                                          QByteArray(outcomeName(outcome)).split(' ').first() + "\"}");
                             });
            QObject::connect(&chip, &sim::DeviceChip::bytesSent, &app, [&](const QByteArray& bytes) {
                log.line("{\"t\":" + t() + ",\"sent\":\"" + hex(bytes) + "\"}");
            });
            QObject::connect(&chip, &sim::DeviceChip::lineDropped, &app, [&](int ms) {
                log.line("{\"t\":" + t() + ",\"line\":\"dropped\",\"ms\":" + QByteArray::number(ms) + "}");
            });
            QObject::connect(&chip, &sim::DeviceChip::lineReopened, &app,
                             [&] { log.line("{\"t\":" + t() + ",\"line\":\"reopened\"}"); });
        } else if (!parser.isSet(quiet)) {
            QObject::connect(&chip, &sim::DeviceChip::frameReceived, &app,
                             [&](const QByteArray& frame, sim::VirtualChip::FrameOutcome outcome) {
                                 log.line("<- " + hex(frame) + "  " + outcomeName(outcome));
                             });
            QObject::connect(&chip, &sim::DeviceChip::bytesSent, &app,
                             [&](const QByteArray& bytes) { log.line("-> " + hex(bytes)); });
            QObject::connect(&chip, &sim::DeviceChip::lineDropped, &app, [&](int ms) {
                log.line("tqx-chip-sim: the line is dropped for " + QByteArray::number(ms) + " ms");
            });
            QObject::connect(&chip, &sim::DeviceChip::lineReopened, &app,
                             [&] { log.line("tqx-chip-sim: the line is open again"); });
        }
        // Written straight to stderr and not through log, so the reason appears even with --quiet
        // and stays out of the JSON on stdout.
        QObject::connect(&chip, &sim::DeviceChip::stopped, &app, [](const QString& reason) {
            std::fprintf(stderr, "tqx-chip-sim: %s\n", qPrintable(reason));
            QCoreApplication::exit(1);
        });
        QString error;
        // Opened only after the handlers are connected, so that no signal sent from here on is
        // missed. The speed is one of kBaudRates by now.
        if (!chip.open(parser.value(device), int(*baudRate), &error)) {
            std::fprintf(stderr, "tqx-chip-sim: cannot open %s: %s\n", qPrintable(parser.value(device)),
                         qPrintable(error));
            return 1;
        }
        const int code = app.exec();
        // The loop has ended, so a stopped signal raised by close() must not print a reason for
        // what is a normal end.
        QObject::disconnect(&chip, &sim::DeviceChip::stopped, &app, nullptr);
        chip.close();
        // Follows close() so that lines queued up to then are covered. It waits a second at most;
        // if the reader has stalled, the result is ignored and the log's destructor adds up to 200
        // ms more.
        log.drain(1000);
        return code;
    }

    sim::PtyChip chip;
    chip.setTimeScale(voiceOptions->timeScale);
    chip.setBaudRate(voiceOptions->baudRate);
    // Defaults to descriptor 2 with time stamps, which leaves stdout to the line with the
    // terminal's path.
    sim::StderrLog log;
    chip.enableVoice(*voiceOptions, sim::loadVoiceModule);
    QObject::connect(&chip, &sim::PtyChip::voiceNotice, &app,
                     [&log](const QString& text) { log.line("tqx-chip-sim: " + text.toUtf8()); });
    // --quiet drops just the frame and reply lines; voice notices and the message about a vanished
    // terminal are still logged.
    if (!parser.isSet(quiet)) {
        QObject::connect(&chip, &sim::PtyChip::frameReceived, &app,
                         [&log](const QByteArray& frame, sim::VirtualChip::FrameOutcome outcome) {
                             log.line("<- " + frame.toHex(' ').toUpper() + "  " + outcomeName(outcome));
                         });
        QObject::connect(&chip, &sim::PtyChip::bytesSent, &app,
                         [&log](const QByteArray& bytes) { log.line("-> " + bytes.toHex(' ').toUpper()); });
    }
    QObject::connect(&chip, &sim::PtyChip::stopped, &app, [&log] {
        // Only queued at this point; the log's destructor gives the writer up to 200 ms to get it
        // out once main() returns.
        log.line("tqx-chip-sim: the pseudo terminal is gone");
        QCoreApplication::exit(1);
    });

    QString error;
    if (!chip.open(&error)) {
        std::fprintf(stderr, "tqx-chip-sim: %s\n", qPrintable(error));
        return 1;
    }
    // Printed only after open() has succeeded, so a program that reads the path finds a terminal
    // behind it.
    std::printf("%s\n", qPrintable(chip.slavePath()));
    // A pipe makes stdout fully buffered, and exec() below may run for hours; without the flush
    // the path would stay in the buffer all that time.
    std::fflush(stdout);

    // Gives 0 after quit() from a stop signal and 1 after the handler above has called exit(1).
    const int code = app.exec();
    // A normal stop is not the pty vanishing: no message for it.
    QObject::disconnect(&chip, &sim::PtyChip::stopped, &app, nullptr);
    chip.close();
    return code;
}
