// tqx-say: the chip from the command line, for scripts, firmware tests and whole files. It
// speaks the TEXT arguments or standard input through the same frame builders, encoders, size
// rule and reply reading as the console, and prints every frame and reply.

#include "files/whole_file.h"
#include "say/frame_printer.h"
#include "say/input_lines.h"
#include "say/interrupt_signals.h"
#include "say/listen_run.h"
#include "say/port_open.h"
#include "say/replay_file.h"
#include "say/replay_run.h"
#include "say/say_options.h"
#include "say/say_output.h"
#include "say/text_run.h"
#include "serial/system_serial_link.h"
#include "sim/pty_chip.h"
#include "sim/voice_module.h"
#include "text/conversion_table.h"
#include "text/encoder.h"
#include "text/ui_language.h"
#include "tools/frame_list.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void complain(const QString& what)
{
    std::fprintf(stderr, "tqx-say: %s\n", what.toUtf8().constData());
}

// The table that Big5 and UTF-16 need, looked for beside the program, then where the package
// puts it; nullopt (told) when it cannot be had.
std::optional<text::ConversionTable> loadTable(int encoding)
{
    if (!text::needsTable(encoding))
        return text::ConversionTable();
    const QString dir = text::tableDir(QCoreApplication::applicationDirPath());
    text::ConversionTable table = text::ConversionTable::load(dir);
    if (table.status() == text::ConversionTable::Status::Ok)
        return table;
    complain((table.status() == text::ConversionTable::Status::Missing
                  ? QCoreApplication::translate(
                        "tqx-say", "Big5 and UTF-16 need %1, which is missing in %2 (use --encoding gbk)")
                  : QCoreApplication::translate(
                        "tqx-say", "Big5 and UTF-16 need %1, which is damaged in %2 (use --encoding gbk)"))
                 .arg(QString::fromLatin1(text::kTableFileName), dir));
    return std::nullopt;
}

// The texts in order into `run` (a session or the frame printer); standard input is read where
// "-" stands, paused while the run has more queued than it wants.
template <typename Run> void feedTexts(Run& run, const say::Options& options, say::InputLines& input)
{
    const qsizetype dash = options.texts.indexOf(say::kStdinText);
    const QStringList before = dash < 0 ? options.texts : options.texts.first(dash);
    const QStringList after = dash < 0 ? QStringList() : options.texts.sliced(dash + 1);
    for (const QString& text : before)
        run.addText(text);
    if (dash < 0) {
        run.endOfInput();
        return;
    }
    QObject::connect(&input, &say::InputLines::line, &run, [&run, &input](const QString& line) {
        run.addText(line);
        if constexpr (requires { run.queuedChars(); }) {
            if (run.queuedChars() > say::TextRun::kQueueHigh)
                input.setPaused(true);
        }
    });
    if constexpr (requires { &Run::queueLow; })
        QObject::connect(&run, &Run::queueLow, &input, [&input] { input.setPaused(false); });
    QObject::connect(&input, &say::InputLines::badLine, &run, [&options](int number) {
        complain(QCoreApplication::translate(
                     "tqx-say", "line %1 of standard input is not valid %2; its bad bytes go out as ?")
                     .arg(number)
                     .arg(options.inputEncoding == say::InputEncoding::Gbk ? QStringLiteral("GBK")
                                                                           : QStringLiteral("UTF-8")));
    });
    QObject::connect(&input, &say::InputLines::ended, &run, [&run, after] {
        for (const QString& text : after)
            run.addText(text);
        run.endOfInput();
    });
    input.start();
}

// A file of frames is at most this large: a bench script, not a recording.
constexpr qint64 kMaxFramesFileBytes = 16 * 1024 * 1024;

// The frames of --frames FILE, or nullopt (told).
std::optional<tools::FrameListParse> loadFrameList(const QString& path, int encoding)
{
    const core::WholeFileRead read = core::readWholeFile(path, kMaxFramesFileBytes, false);
    if (read.status != core::WholeFileRead::Status::Read) {
        complain(
            QCoreApplication::translate("tqx-say", "--frames: %1 cannot be read as a file of frames%2")
                .arg(path, read.reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(read.reason)));
        return std::nullopt;
    }
    tools::FrameListParse parsed = tools::parseFrameList(QString::fromUtf8(read.bytes), encoding);
    using Error = tools::FrameListParse::Error;
    QString problem;
    switch (parsed.error) {
    case Error::None:
        break;
    case Error::Repeat:
        problem = QCoreApplication::translate("tqx-say", "'# repeat' takes a number from 0 to %1, not '%2'")
                      .arg(tools::kMaxRepeat)
                      .arg(parsed.value);
        break;
    case Error::Wait:
        problem = QCoreApplication::translate("tqx-say", "'# wait' takes milliseconds from 0 to %1, not '%2'")
                      .arg(tools::kMaxWaitMs)
                      .arg(parsed.value);
        break;
    case Error::Encoding:
        problem = QCoreApplication::translate("tqx-say", "'# encoding' takes gb2312, gbk, big5, utf16le or "
                                                         "utf16be, not '%1'")
                      .arg(parsed.value);
        break;
    case Error::Unclaimed:
        problem = QCoreApplication::translate("tqx-say", "no frame line follows these settings");
        break;
    }
    if (!problem.isEmpty()) {
        complain(QCoreApplication::translate("tqx-say", "%1, line %2: %3")
                     .arg(path)
                     .arg(parsed.errorLine)
                     .arg(problem));
        return std::nullopt;
    }
    if (parsed.frames.isEmpty()) {
        complain(QCoreApplication::translate("tqx-say", "--frames: %1 holds no frame").arg(path));
        return std::nullopt;
    }
    return parsed;
}

} // namespace

int main(int argc, char** argv)
{
    say::InterruptSignals::block();
    // No window, so no GLib main loop: Qt's own event loop wakes at less cost, which a listener
    // on a busy line does hundreds of times a second.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tqx-say"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TQX_VERSION));
    // English, as it always was, unless the user reads Chinese: then its messages and --help.
    // The virtual chip's notices (no sound, a WAV file not whole) are the console's texts, whose
    // words are Chinese; in English they are the English console's.
    if (text::uiLanguage() == text::UiLanguage::Chinese)
        text::installTranslation(QStringLiteral("tqx-say_zh_CN"));
    else
        text::installTranslation(QStringLiteral("tqx-console_en"));

    const say::ParseResult parsed = say::parseCommandLine(QCoreApplication::arguments());
    switch (parsed.outcome) {
    case say::ParseResult::Outcome::Help:
    case say::ParseResult::Outcome::Version:
        std::fputs(parsed.text.toUtf8().constData(), stdout);
        return say::kExitDone;
    case say::ParseResult::Outcome::UsageError:
        complain(parsed.text);
        return say::kExitUsage;
    case say::ParseResult::Outcome::Run:
        break;
    }
    const say::Options& options = parsed.options;
    // Bytes of a TEXT that are not UTF-8 go out as "?", as bad lines of standard input do; said.
    QList<QByteArray> rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QByteArray(argv[i]);
    for (const int text : say::textsNotUtf8(options, rawArguments))
        complain(
            QCoreApplication::translate("tqx-say", "TEXT %1 is not valid UTF-8; its bad bytes go out as ?")
                .arg(text));

    // --replay reads its file first: a file with nothing to send never reaches the chip.
    std::optional<say::ReplayScript> script;
    if (options.replayFile) {
        script = say::loadReplayScript(*options.replayFile, options.replayBlock);
        if (script->outcome == say::ReplayScript::Outcome::Interrupted)
            return say::kExitInterrupt;
        if (script->outcome == say::ReplayScript::Outcome::Unusable) {
            complain(script->problem);
            return say::kExitUsage;
        }
    }

    // --frames reads its file first too: a file that cannot be read never reaches the chip.
    std::optional<tools::FrameListParse> listed;
    int tableEncoding = options.encoding;
    if (options.framesFile) {
        listed = loadFrameList(*options.framesFile, options.encoding);
        if (!listed)
            return say::kExitUsage;
        for (const tools::ListedFrame& f : listed->frames)
            if (f.isText && text::needsTable(f.encoding))
                tableEncoding = f.encoding;
    }

    const std::optional<text::ConversionTable> table = loadTable(tableEncoding);
    if (!table)
        return say::kExitChip;
    QList<say::Step> listedSteps;
    if (listed) {
        for (const tools::ListedFrame& f : listed->frames) {
            const std::optional<say::Step> step = say::listedStep(f, *table);
            if (!step) {
                complain(QCoreApplication::translate(
                             "tqx-say", "%1, line %2: the text does not fit one frame or cannot be converted")
                             .arg(*options.framesFile)
                             .arg(f.line));
                return say::kExitUsage;
            }
            listedSteps << *step;
        }
    }

    if (options.listen) {
        say::Output output(stdout, options.json);
        say::ListenRun listener(options, output);
        say::InterruptSignals interrupts;
        output.setInterruptFd(interrupts.fd());
        QObject::connect(&interrupts, &say::InterruptSignals::interrupted, &listener, [&] {
            output.stopWaiting();
            listener.stop();
        });
        QObject::connect(
            &listener, &say::ListenRun::finished, &app, [](int code) { QCoreApplication::exit(code); },
            Qt::QueuedConnection);
        if (!listener.start())
            return say::kExitPort;
        return app.exec();
    }

    if (options.printFrame) {
        say::Output output(stdout, false);
        say::FramePrinter printer(options, *table, output);
        QObject::connect(
            &printer, &say::FramePrinter::finished, &app, [](int code) { QCoreApplication::exit(code); },
            Qt::QueuedConnection);
        // Nothing is on its way to a chip: an interrupt ends the printing at once.
        say::InterruptSignals interrupts;
        output.setInterruptFd(interrupts.fd());
        QObject::connect(&interrupts, &say::InterruptSignals::interrupted, &app,
                         [] { QCoreApplication::exit(say::kExitInterrupt); });
        say::InputLines input(STDIN_FILENO, options.inputEncoding);
        printer.start();
        printer.addListed(listedSteps);
        feedTexts(printer, options, input);
        return app.exec();
    }

    std::unique_ptr<sim::PtyChip> chip;
    QString firstWavFailure; // the run's status says that a WAV file asked for is not whole
    QString device = options.port;
    if (options.emulator) {
        chip = std::make_unique<sim::PtyChip>();
        chip->setTimeScale(options.timeScale);
        chip->setBaudRate(options.chipBaudRate);
        sim::ChipVoiceOptions voice;
        voice.mute = options.mute;
        voice.wavDir = options.wavDir;
        chip->enableVoice(voice, sim::loadVoiceModule);
        QObject::connect(chip.get(), &sim::PtyChip::voiceNotice, &app, &complain);
        QObject::connect(chip.get(), &sim::PtyChip::wavFailed, &app,
                         [&firstWavFailure](const QString& reason) {
                             if (firstWavFailure.isEmpty())
                                 firstWavFailure = reason;
                         });
        QString error;
        if (!chip->open(&error)) {
            complain(
                QCoreApplication::translate("tqx-say", "the virtual chip could not start: %1").arg(error));
            return say::kExitPort;
        }
        device = chip->slavePath();
    }

    serial::SystemSerialLink link;
    if (options.emulator) {
        serial::OpenError openError = serial::OpenError::None;
        QString reason;
        if (!link.open(device, options.baudRate, &openError, &reason)) {
            complain(QCoreApplication::translate("tqx-say", "cannot open %1: %2").arg(device, reason));
            return say::kExitPort;
        }
    } else {
        const say::PortOpened opened = say::openPort(link, device, options.baudRate);
        if (!opened.ok) {
            complain(opened.message);
            if (opened.error == serial::OpenError::Permission)
                complain(QCoreApplication::translate("tqx-say",
                                                     "to use serial ports, add yourself to the dialout group "
                                                     "(sudo usermod -aG dialout $USER) and log in again"));
            return say::kExitPort;
        }
    }

    say::Output output(stdout, options.json);
    if (script)
        return say::runReplay(link, options, std::move(script->frames), output,
                              options.emulator ? options.timeScale : 1.0, script->exportTimes);
    say::TextRun run(link, options, *table, output, options.emulator ? options.timeScale : 1.0);
    QObject::connect(
        &run, &say::TextRun::finished, &app,
        [&firstWavFailure](int code) {
            if (code == say::kExitDone && !firstWavFailure.isEmpty()) {
                complain(
                    QCoreApplication::translate(
                        "tqx-say", "not every WAV file asked for was written whole; the first failure: %1")
                        .arg(firstWavFailure));
                code = say::kExitChip;
            }
            QCoreApplication::exit(code);
        },
        Qt::QueuedConnection);
    say::InterruptSignals interrupts;
    say::stopOnInterrupt(interrupts, output, run);

    run.start();
    if (!listedSteps.isEmpty())
        run.addSteps(listedSteps);
    say::InputLines input(STDIN_FILENO, options.inputEncoding);
    feedTexts(run, options, input);
    return app.exec();
}
