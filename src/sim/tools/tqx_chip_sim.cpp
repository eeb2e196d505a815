// tqx-chip-sim: the virtual chip alone on a pseudo terminal, for trying other software against
// it. The first line on stdout is the terminal's path; frames and replies are logged on stderr.

#include "sim/pty_chip.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Runs one virtual chip on a pseudo terminal under a Qt event loop. main() reads the options,
// turns SIGINT and SIGTERM into a readable descriptor, connects the chip's signals to handlers
// that print to stderr, opens the terminal and prints its path, then leaves the work to exec().
// Handlers end the loop with quit() or exit(1), and that value becomes the process's exit code.
// The signal mask has to be set before the application object exists.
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

// Returns 2 for a refused --time-scale, 1 when signalfd or the terminal cannot be opened or the
// terminal goes away, and 0 after SIGINT or SIGTERM.
int main(int argc, char** argv)
{
    // Blocked before any thread starts, so that every thread inherits the mask and the signals
    // are only ever delivered through the descriptor the event loop watches.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tqx-chip-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TQX_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Virtual TQX2740 chip on a pseudo terminal. Prints the terminal's path, then "
                       "answers frames on it until interrupted."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption timeScale(
        QStringLiteral("time-scale"),
        QStringLiteral("Speed of the chip's clock against real time (default 1)."), QStringLiteral("factor"),
        QStringLiteral("1"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Do not log frames and replies."));
    const QCommandLineOption mute(QStringLiteral("mute"), QStringLiteral("Do not speak aloud."));
    const QCommandLineOption wavDir(
        QStringLiteral("wav-dir"), QStringLiteral("Also write each utterance to DIR as a numbered WAV file."),
        QStringLiteral("DIR"));
    parser.addOptions({timeScale, quiet, mute, wavDir});
    // process() deals with --help, --version and unknown options by printing and ending the
    // process, so the code below sees only a command line that parsed.
    parser.process(app);

    bool scaleOk = false;
    const double scale = parser.value(timeScale).toDouble(&scaleOk);
    if (!scaleOk || !(scale > 0)) {
        std::fprintf(stderr, "tqx-chip-sim: --time-scale takes a positive number, not '%s'\n",
                     qPrintable(parser.value(timeScale)));
        return 2;
    }

    const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd < 0) {
        std::perror("tqx-chip-sim: signalfd");
        return 1;
    }
    QSocketNotifier signalNotifier(signalFd, QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [signalFd] {
        signalfd_siginfo info{};
        // Takes one record per pending signal until read returns -1 on the empty descriptor, which
        // needs SFD_NONBLOCK above. A record left unread would keep the descriptor readable and
        // the notifier firing.
        while (::read(signalFd, &info, sizeof info) == sizeof info) {
        }
        QCoreApplication::quit();
    });

    sim::PtyChip chip;
    chip.setTimeScale(scale);
    speech::Voice::Options voiceOptions;
    voiceOptions.mute = parser.isSet(mute);
    voiceOptions.wavDir = parser.value(wavDir);
    QObject::connect(chip.enableVoice(voiceOptions), &speech::Voice::notice, &app, [](const QString& text) {
        std::fprintf(stderr, "tqx-chip-sim: %s\n", qPrintable(text));
    });
    // --quiet leaves out just the frame and reply lines; voice notices and the message about a
    // vanished terminal are printed either way.
    if (!parser.isSet(quiet)) {
        QObject::connect(&chip, &sim::PtyChip::frameReceived, &app,
                         [](const QByteArray& frame, sim::VirtualChip::FrameOutcome outcome) {
                             std::fprintf(stderr, "<- %s  %s\n", frame.toHex(' ').toUpper().constData(),
                                          outcomeName(outcome));
                         });
        QObject::connect(&chip, &sim::PtyChip::bytesSent, &app, [](const QByteArray& bytes) {
            std::fprintf(stderr, "-> %s\n", bytes.toHex(' ').toUpper().constData());
        });
    }
    QObject::connect(&chip, &sim::PtyChip::stopped, &app, [] {
        std::fprintf(stderr, "tqx-chip-sim: the pseudo terminal is gone\n");
        QCoreApplication::exit(1);
    });

    QString error;
    if (!chip.open(&error)) {
        std::fprintf(stderr, "tqx-chip-sim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(chip.slavePath()));
    // stdout is fully buffered when it is a pipe, so without the flush a program waiting for the
    // path would not get it while exec() runs.
    std::fflush(stdout);

    const int code = app.exec();
    // A normal stop is not the pty vanishing: no message for it.
    QObject::disconnect(&chip, &sim::PtyChip::stopped, &app, nullptr);
    chip.close();
    ::close(signalFd);
    return code;
}
