// Start-up of the console: the command line, the links, the window.

#include "app/end_on_signals.h"
#include "app/font_config_warmup.h"
#include "app/port_listing.h"
#include "bridge/hidapi_backend.h"
#include "core/console_controller.h"
#include "core/remembered_settings.h"
#include "core/startup_trace.h"
#include "files/release_memory.h"
#include "serial/line_settings.h"
#include "serial/port_map.h"
#include "serial/system_serial_link.h"
#include "sim/chip_options.h"
#include "sim/pty_chip.h"
#include "sim/simulated_bridge.h"
#include "sim/voice_module.h"
#include "text/ui_language.h"
#include "ui/file_dialog.h"
#include "ui/form1.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace {

// The command line, read before any window exists: --help, --version and every usage error
// end the program here, printed on a terminal without a display.
struct Options {
    bool emulator = false;
    bool engineering = false;
    sim::ChipVoiceOptions chip; // the virtual chip's clock and voice, with --emulator
    QMap<int, QString> ports;
    QString workdir;
    bool fresh = false;
};

std::optional<Options> readCommandLine(int argc, char** argv, int* exitCode)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Console for the TQX2740 text-to-speech chip."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption emulator(
        QStringLiteral("emulator"),
        QStringLiteral("Run the virtual chip on a pseudo terminal and map COM1 to it; the USB bridge "
                       "option then finds a simulated bridge board."));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Map a port entry to a device, e.g. COM2=/dev/ttyUSB1 (repeatable)."),
        QStringLiteral("COMn=DEVICE"));
    const QCommandLineOption workdir(
        QStringLiteral("workdir"),
        QStringLiteral("Folder of 初始默认文本.txt and LOG.txt (default: the current folder)."),
        QStringLiteral("dir"));
    const QCommandLineOption engineering(
        QStringLiteral("engineering"),
        QStringLiteral("Make the internal controls available: the USB-SPI bridge option, the internal "
                       "test, continuous playback and the internal version query."));
    const QCommandLineOption fresh(
        QStringLiteral("fresh"),
        QStringLiteral("Start from the default settings, and neither read nor write the remembered ones."));
    const sim::ChipOptions chip(sim::ChipOptions::Scope::WithEmulator);
    parser.addOption(emulator);
    parser.addOptions(chip.options());
    parser.addOptions({port, workdir, engineering, fresh});

    // A usage error: told on the standard error, and the program ends with 2.
    const auto usage = [exitCode](const QString& text) -> std::optional<Options> {
        std::fprintf(stderr, "tqx-console: %s\n", qPrintable(text));
        *exitCode = 2;
        return std::nullopt;
    };
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments)) {
        // An unknown option or a missing value is a usage error like a value out of range.
        return usage(parser.errorText());
    }
    if (parser.isSet(help) || parser.isSet(version) || parser.isSet(QStringLiteral("help-all"))) {
        // A core application is enough to print the help or the version; it exits from
        // process() without ever needing a display.
        QCoreApplication core(argc, argv);
        parser.process(core);
        *exitCode = 0;
        return std::nullopt;
    }

    if (!parser.positionalArguments().isEmpty()) {
        // The console takes options only; a stray word is most likely a mistyped option.
        return usage(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    }

    Options options;
    options.emulator = parser.isSet(emulator);
    options.engineering = parser.isSet(engineering);
    QString error;
    const std::optional<sim::ChipVoiceOptions> chipOptions = chip.read(parser, &error);
    if (!chipOptions)
        return usage(error);
    options.chip = *chipOptions;
    for (const QString& value : parser.values(port)) {
        int number = 0;
        QString device;
        if (!serial::PortMap::parseOption(value, &number, &device))
            return usage(QStringLiteral("--port takes COMn=DEVICE with n from 1 to 20, not '%1'").arg(value));
        options.ports[number] = device;
    }
    if (parser.isSet(workdir))
        options.workdir = parser.value(workdir);
    options.fresh = parser.isSet(fresh);
    return options;
}

// Runs what the first paint does not need once it is done: posted at the window's first
// exposure, it runs after the paint that the exposure brings; a window that is not exposed
// within a second (mapped where nobody looks) gets it then.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWindow* window, std::function<void()> work) : QObject(window), m_work(std::move(work))
    {
        window->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { run(); });
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            core::traceStartup("window exposed");
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [this] { run(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void run()
    {
        if (!m_work)
            return;
        core::traceStartup("first paint done");
        const std::function<void()> work = std::move(m_work);
        m_work = nullptr;
        work();
        core::traceStartup("after the first paint");
        deleteLater();
    }

    std::function<void()> m_work;
};

} // namespace

int main(int argc, char** argv)
{
    core::traceStartup("main entered");
    QCoreApplication::setApplicationName(QStringLiteral("tqx-console"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TQX_VERSION));
    int exitCode = 0;
    const std::optional<Options> options = readCommandLine(argc, argv, &exitCode);
    if (!options)
        return exitCode;
    core::traceStartup("command line");

    app::FontConfigWarmup fontConfig;
    // A start that opens the remembered port needs to know its device before the window: the
    // system's ports are listed on a thread meanwhile. One whose command line names COM1 lists
    // them after the window's first drawing (below).
    std::optional<app::PortListing> portsFirst;
    if (!options->emulator && !options->ports.contains(1))
        portsFirst.emplace();
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("tqx-console"));
    // Qt's file dialogs would read and write QtProject.conf, a file the console cannot guard.
    ui::keepQtSettingsNowhere();
    // The window speaks Chinese, the language of the chip and of its texts, unless the user reads
    // English. The work log and LOG.txt are a record that files and programs read: they stay as
    // they are.
    // Qt's own texts (menus, file dialogs, the buttons of message boxes) follow the window.
    const bool english = text::uiLanguage() == text::UiLanguage::English;
    if (english)
        text::installTranslation(QStringLiteral("tqx-console_en"));
    text::installQtTranslation(english ? QStringLiteral("en") : QStringLiteral("zh_CN"));
    core::traceStartup("QApplication");

    QMap<int, QString> explicitPorts = options->ports;
    // With --emulator both links reach a virtual chip: COM1 one on a pseudo terminal, the USB
    // bridge option the bridge board in-process with a chip of its own.
    std::unique_ptr<sim::PtyChip> chip;
    std::unique_ptr<bridge::HidBackend> hidBackend;
    sim::SimulatedBridge* simulatedBridge = nullptr;
    if (options->emulator) {
        chip = std::make_unique<sim::PtyChip>();
        chip->setTimeScale(options->chip.timeScale);
        chip->setBaudRate(options->chip.baudRate);
        sim::SimulatedBridge::Options board;
        board.timeScale = options->chip.timeScale;
        board.keepHistory = false;
        hidBackend = std::make_unique<sim::SimulatedBridge>(board);
        simulatedBridge = static_cast<sim::SimulatedBridge*>(hidBackend.get());
        QString error;
        if (!chip->open(&error)) {
            std::fprintf(stderr, "tqx-console: the virtual chip could not start: %s\n", qPrintable(error));
            return 1;
        }
        if (!explicitPorts.contains(1))
            explicitPorts[1] = chip->slavePath();
        core::traceStartup("virtual chip");
    }

    core::ConsolePaths paths;
    paths.workingDir = options->workdir.isEmpty() ? QDir::currentPath() : options->workdir;
    paths.programDir = QCoreApplication::applicationDirPath();
    paths.fallbackDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (paths.fallbackDir.isEmpty())
        paths.fallbackDir = QDir::tempPath();

    serial::SystemSerialLink serialLink;
    serialLink.setObjectName(QStringLiteral("MSComm1"));
    if (!hidBackend)
        hidBackend = std::make_unique<bridge::HidapiBackend>();
    // What the last runs chose, read before the window is built; --emulator and --port name
    // the ports themselves, so the remembered one is not looked for.
    const std::unique_ptr<core::RememberedSettings> remembered =
        options->fresh ? std::make_unique<core::RememberedSettings>()
                       : std::make_unique<core::RememberedSettings>(core::RememberedSettings::standardPath());
    core::traceStartup("remembered settings");
    fontConfig.finish();
    core::traceStartup("font configuration");
    ui::Form1 window;
    if (options->engineering)
        window.showInternalControls();
    window.rememberGeometry(remembered.get());
    window.rememberSendText(remembered.get());
    core::traceStartup("window built");
    core::ConsoleClocks clocks;
    // The virtual chip takes its bytes --time-scale times faster than the line would; a real
    // port chosen later (or named for COM1) is a real line.
    if (chip) {
        clocks.chipTimeScale = options->chip.timeScale;
        clocks.chipDevice = chip->slavePath();
    }
    paths.remembered = remembered.get();
    paths.restorePort = !options->emulator && options->ports.isEmpty();
    core::ConsoleController controller(window.views(), serialLink, *hidBackend, paths, std::move(clocks));
    // Which device COMn stands for.
    const auto mapPorts = [&](const QStringList& systemPorts) {
        const serial::PortMap map = serial::PortMap::build(systemPorts, explicitPorts);
        controller.setPortMap(map);
        QStringList devices;
        for (int n = 1; n <= serial::kPortCount; ++n)
            devices << map.device(n);
        window.setPortDevices(devices);
    };
    mapPorts(portsFirst ? portsFirst->take() : QStringList());
    // Until the ports listed after the first drawing are in, the port box is held.
    std::optional<app::PortListing> portsLater;
    window.holdPortChoice(!portsFirst);
    core::traceStartup(portsFirst ? "serial ports listed and mapped" : "ports mapped");
    window.attach(&controller);
    // The file dialogs start in the folder of 初始默认文本.txt and LOG.txt.
    ui::setDialogFolder(paths.workingDir);
    // The virtual chip's voice (espeak-ng and the audio output, on a thread of its own) is a
    // module, loaded when the chip first has something to say.
    const auto enableVoice = [&] {
        if (!chip)
            return;
        chip->enableVoice(options->chip, sim::loadVoiceModule);
        // Said once, in the status bar, never as a dialog: a machine without audio is no fault.
        view::StatusBar* status = window.views().status;
        QObject::connect(chip.get(), &sim::PtyChip::voiceNotice, &window,
                         [status](const QString& text) { status->showNotice(text); });
        // The bridge board's chip speaks with the same voice; the one that begins while the other
        // is heard speaks on its silent clock.
        simulatedBridge->enableVoice(options->chip, sim::loadVoiceModule,
                                     [window = QPointer<ui::Form1>(&window), status](const QString& text) {
                                         if (window)
                                             status->showNotice(text);
                                     });
    };
    const app::EndOnSignals endOnSignals([&window] { window.endWithoutDialogs(); });
    core::traceStartup("window attached");

    // Message boxes of the start-up appear before the window.
    controller.Form_Load();
    core::traceStartup("Form_Load");
    int code = 0;
    if (!endOnSignals.requested()) {
        window.show();
        core::traceStartup("window shown");
        new AfterFirstPaint(window.windowHandle(), [&] {
            // One image, of the size window managers show, built into the program: a theme's
            // scalable icon would be looked for in folders of icons and drawn at four sizes.
            QApplication::setWindowIcon(QIcon(QStringLiteral(":/tqx-console-48.png")));
            if (!portsFirst) {
                portsLater.emplace([&] {
                    QMetaObject::invokeMethod(
                        &window,
                        [&] {
                            mapPorts(portsLater->take());
                            window.holdPortChoice(false);
                            core::traceStartup("serial ports listed and mapped");
                        },
                        Qt::QueuedConnection);
                });
            }
            enableVoice();
            core::releaseFreedMemory();
        });
        code = app.exec();
    }
    // Closing the window has exported the log already; a signal exports it here, once.
    controller.Form_Unload();
    // A change the settings writer could not write yet is waited for a bounded time, then told.
    const core::SettingsWriter::End settings = remembered->finish();
    for (const QString& line : settings.unsaved)
        std::fprintf(stderr, "tqx-console: %s\n", qPrintable(line));
    if (!settings.ended) {
        // The writer is held inside QSettings (another program holds its lock): LOG.txt is
        // written, and the process ends here, without the destructors of the global objects
        // the held thread may still be using.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
