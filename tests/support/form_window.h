#pragma once
// The real window on a console whose COM1 is an in-memory serial link, on a machine without the
// USB bridge, in a folder of its own; loaded and shown. Its message boxes are answered at once
// and recorded (messages): no test waits on a modal box that nobody answers.

#include "core/console_controller.h"
#include "support/fake_serial_link.h"
#include "support/memory_views.h"
#include "support/no_hid_backend.h"
#include "ui/file_dialog.h"
#include "ui/form1.h"

#include <QTemporaryDir>
#include <memory>

namespace testing_support {

struct FormWindow {
    QTemporaryDir dir;
    FakeSerialLink link;
    NoHidBackend hid;
    ui::Form1 form;
    view::MemoryMessages messages;
    std::unique_ptr<core::ConsoleController> controller;

    // engineering: the window as --engineering makes it. beforeLoad runs on the controller
    // before start-up; clocks: the console's (its timers' clocks).
    explicit FormWindow(bool engineering = false,
                        const std::function<void(core::ConsoleController&)>& beforeLoad = {},
                        core::ConsoleClocks clocks = {})
    {
        if (engineering)
            form.showInternalControls();
        link.devices.insert(QStringLiteral("/dev/tqx-test-com1"));
        core::ConsolePaths paths{dir.path(), dir.path(), dir.path()};
        view::Views views = form.views();
        views.messages = &messages;
        controller = std::make_unique<core::ConsoleController>(views, link, hid, paths, std::move(clocks));
        serial::PortMap map;
        map.set(1, QStringLiteral("/dev/tqx-test-com1"));
        controller->setPortMap(map);
        if (beforeLoad)
            beforeLoad(*controller);
        form.attach(controller.get());
        ui::setDialogFolder(dir.path()); // as the program does: the dialogs start in its folder
        controller->Form_Load();
        form.show();
    }
    template <typename W> W* get(const char* name) { return form.findChild<W*>(QString::fromLatin1(name)); }
};

} // namespace testing_support
