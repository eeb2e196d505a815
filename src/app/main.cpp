// Start-up of the console: the command line, the links, the window.

#include "bridge/hidapi_backend.h"
#include "core/console_controller.h"
#include "serial/port_map.h"
#include "serial/qt_serial_link.h"
#include "sim/pty_chip.h"
#include "ui/form1.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStatusBar>
#include <cstdio>
#include <memory>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGTERM (a logout, a service manager) and SIGINT close the window as the user would, so the
// port is closed and the log exported. The handler only writes a byte; the event loop does the
// rest.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    (void)!::write(g_signalPipe[1], &byte, 1);
}

void closeOnSignals(QWidget* window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char byte;
        (void)!::read(g_signalPipe[0], &byte, 1);
        window->close();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tqx-console"));
    QApplication::setApplicationVersion(QStringLiteral(TQX_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("tqx-console"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tqx-console")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Console for the TQX2740 text-to-speech chip."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption emulator(
        QStringLiteral("emulator"),
        QStringLiteral("Run the virtual chip on a pseudo terminal and map COM1 to it."));
    const QCommandLineOption timeScale(QStringLiteral("time-scale"),
                                       QStringLiteral("Speed of the virtual chip's clock (default 1)."),
                                       QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Map a port entry to a device, e.g. COM2=/dev/ttyUSB1 (repeatable)."),
        QStringLiteral("COMn=DEVICE"));
    const QCommandLineOption workdir(
        QStringLiteral("workdir"),
        QStringLiteral("Folder of 初始默认文本.txt and LOG.txt (default: the current folder)."),
        QStringLiteral("dir"));
    const QCommandLineOption mute(QStringLiteral("mute"),
                                  QStringLiteral("With --emulator: the virtual chip does not speak aloud."));
    const QCommandLineOption wavDir(
        QStringLiteral("wav-dir"),
        QStringLiteral(
            "With --emulator: also write each utterance of the virtual chip to DIR as a numbered WAV file."),
        QStringLiteral("DIR"));
    parser.addOptions({emulator, timeScale, port, workdir, mute, wavDir});
    parser.process(app);

    QMap<int, QString> explicitPorts;
    for (const QString& value : parser.values(port)) {
        int number = 0;
        QString device;
        if (!serial::PortMap::parseOption(value, &number, &device)) {
            std::fprintf(stderr, "tqx-console: --port takes COMn=DEVICE with n from 1 to 20, not '%s'\n",
                         qPrintable(value));
            return 2;
        }
        explicitPorts[number] = device;
    }

    std::unique_ptr<sim::PtyChip> chip;
    if (parser.isSet(emulator)) {
        chip = std::make_unique<sim::PtyChip>();
        bool scaleOk = false;
        const double scale = parser.value(timeScale).toDouble(&scaleOk);
        if (!scaleOk || scale <= 0) {
            std::fprintf(stderr, "tqx-console: --time-scale takes a positive number\n");
            return 2;
        }
        chip->setTimeScale(scale);
        speech::Voice::Options voiceOptions;
        voiceOptions.mute = parser.isSet(mute);
        voiceOptions.wavDir = parser.value(wavDir);
        chip->enableVoice(voiceOptions);
        QString error;
        if (!chip->open(&error)) {
            std::fprintf(stderr, "tqx-console: the virtual chip could not start: %s\n", qPrintable(error));
            return 1;
        }
        if (!explicitPorts.contains(1))
            explicitPorts[1] = chip->slavePath();
    }

    core::ConsolePaths paths;
    paths.workingDir = parser.isSet(workdir) ? parser.value(workdir) : QDir::currentPath();
    paths.programDir = QCoreApplication::applicationDirPath();
    paths.fallbackDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (paths.fallbackDir.isEmpty())
        paths.fallbackDir = QDir::tempPath();

    serial::QtSerialLink serialLink;
    serialLink.setObjectName(QStringLiteral("MSComm1"));
    bridge::HidapiBackend hidBackend;
    ui::Form1 window;
    core::ConsoleController controller(window.views(), serialLink, hidBackend, paths);
    const serial::PortMap map = serial::PortMap::build(serial::PortMap::systemPorts(), explicitPorts);
    controller.setPortMap(map);
    QStringList devices;
    for (int n = 1; n <= 20; ++n)
        devices << map.device(n);
    window.setPortDevices(devices);
    window.attach(&controller);
    closeOnSignals(&window);
    if (chip) {
        // Said once, in the status bar, never as a dialog: a machine without audio is no fault.
        constexpr int kNoticeMs = 15000;
        QObject::connect(chip->voice(), &speech::Voice::notice, &window, [&window](const QString& text) {
            window.statusBar()->showMessage(text, kNoticeMs);
        });
    }

    // Message boxes of the start-up appear before the window.
    controller.Form_Load();
    window.show();
    return app.exec();
}
