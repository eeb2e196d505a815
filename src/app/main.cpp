// Start-up of the console: the command line, the links, the window.

#include "bridge/hidapi_backend.h"
#include "core/console_controller.h"
#include "core/startup_trace.h"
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
#include <QWindow>
#include <cstdio>
#include <functional>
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

// Runs what the first paint does not need once it is done: posted at the window's first
// exposure, it runs after the paint that the exposure brings.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWindow* window, std::function<void()> work) : QObject(window), m_work(std::move(work))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_work) {
            core::traceStartup("window exposed");
            QMetaObject::invokeMethod(
                this,
                [this] {
                    core::traceStartup("first paint done");
                    const std::function<void()> work = std::move(m_work);
                    deleteLater();
                    work();
                    core::traceStartup("after the first paint");
                },
                Qt::QueuedConnection);
            watched->removeEventFilter(this);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_work;
};

const QString kIconName = QStringLiteral("tqx-console");

} // namespace

int main(int argc, char** argv)
{
    core::traceStartup("main entered");
    QApplication app(argc, argv);
    core::traceStartup("QApplication");
    QApplication::setApplicationName(QStringLiteral("tqx-console"));
    QApplication::setApplicationVersion(QStringLiteral(TQX_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("tqx-console"));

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
    parser.addOptions({emulator, timeScale, port, workdir});
    parser.process(app);
    core::traceStartup("command line");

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
    paths.workingDir = parser.isSet(workdir) ? parser.value(workdir) : QDir::currentPath();
    paths.programDir = QCoreApplication::applicationDirPath();
    paths.fallbackDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (paths.fallbackDir.isEmpty())
        paths.fallbackDir = QDir::tempPath();

    serial::QtSerialLink serialLink;
    serialLink.setObjectName(QStringLiteral("MSComm1"));
    bridge::HidapiBackend hidBackend;
    ui::Form1 window;
    core::traceStartup("window built");
    core::ConsoleController controller(window.views(), serialLink, hidBackend, paths);
    // Which device COMn stands for. Listing the system's serial ports takes tens of
    // milliseconds; when COM1, the port the start-up opens, is named on the command line, the
    // other entries are filled in after the first paint.
    const auto mapPorts = [&](const QStringList& systemPorts) {
        const serial::PortMap map = serial::PortMap::build(systemPorts, explicitPorts);
        controller.setPortMap(map);
        QStringList devices;
        for (int n = 1; n <= 20; ++n)
            devices << map.device(n);
        window.setPortDevices(devices);
    };
    const bool listPortsLater = explicitPorts.contains(1);
    mapPorts(listPortsLater ? QStringList() : serial::PortMap::systemPorts());
    core::traceStartup(listPortsLater ? "ports mapped" : "serial ports listed and mapped");
    window.attach(&controller);
    closeOnSignals(&window);
    core::traceStartup("window attached");

    // Message boxes of the start-up appear before the window.
    controller.Form_Load();
    core::traceStartup("Form_Load");
    window.show();
    core::traceStartup("window shown");
    new AfterFirstPaint(window.windowHandle(), [&] {
        // The icon theme lookup reads folders of icons.
        QApplication::setWindowIcon(QIcon::fromTheme(kIconName));
        if (listPortsLater)
            mapPorts(serial::PortMap::systemPorts());
    });
    return app.exec();
}
