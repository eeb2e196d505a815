#pragma once
// The console's controller against the virtual chip over a real pseudo terminal with the real
// serial library, in a folder of its own, loaded: COM1 is the chip's terminal, COM2 a device that
// is not there. The controls are the in-memory window's (w) unless the real window's are given;
// the USB bridge is absent unless a board is given (the simulated one).

#include "core/console_controller.h"
#include "serial/qt_serial_link.h"
#include "sim/pty_chip.h"
#include "support/memory_views.h"
#include "support/no_hid_backend.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace testing_support {

// What a ChipConsole is made with.
struct ChipConsoleOptions {
    double timeScale = 20.0;             // the chip's clock runs this many times real time
    std::optional<view::Views> views;    // the real window's controls; none: the in-memory window's
    bridge::HidBackend* board = nullptr; // the bridge board (not owned); none: no bridge
    core::ConsoleClocks clocks;          // the console's (its timers' clocks)
    std::function<void(core::ConsoleController&)> beforeLoad; // e.g. the window attached
};

class ChipConsole {
public:
    using Options = ChipConsoleOptions;

    explicit ChipConsole(Options options = {})
    {
        chip.setTimeScale(options.timeScale);
        QString error;
        opened = chip.open(&error);
        core::ConsolePaths paths{dir.path(), QCoreApplication::applicationDirPath(), dir.path()};
        controller = std::make_unique<core::ConsoleController>(options.views ? *options.views : w.views(),
                                                               link, options.board ? *options.board : hid,
                                                               paths, std::move(options.clocks));
        serial::PortMap map;
        map.set(1, chip.slavePath());
        map.set(2, dir.filePath(QStringLiteral("no-such-port")));
        controller->setPortMap(map);
        if (options.beforeLoad)
            options.beforeLoad(*controller);
        controller->Form_Load();
    }

    explicit ChipConsole(double timeScale) : ChipConsole(atScale(timeScale)) {}
    static Options atScale(double timeScale)
    {
        Options options;
        options.timeScale = timeScale;
        return options;
    }

    const QString& log() const { return controller->logText(); }
    bool waitForLog(const QString& text, int count = 1, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return log().count(text) >= count; }, ms);
    }
    // Until the chip is idle and every byte it sent has been read and handed on.
    bool waitUntilQuiet(int ms = 5000)
    {
        return QTest::qWaitFor(
            [&] {
                return chip.chip().state() == sim::VirtualChip::State::Idle && chip.unsentBytes() == 0 &&
                       link.bytesWaitingInSystem() == 0 && link.bytesAvailable() == 0;
            },
            ms);
    }

    QTemporaryDir dir;
    sim::PtyChip chip;
    bool opened = false;
    view::MemoryWindow w;
    serial::QtSerialLink link;
    NoHidBackend hid;
    std::unique_ptr<core::ConsoleController> controller;
};

} // namespace testing_support
