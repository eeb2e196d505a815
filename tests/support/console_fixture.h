#pragma once
// A console on in-memory controls and an in-memory serial link, in a folder of its own. COM1
// stands for a file that exists, so that the lost-port watch can find it again.

#include "core/console_controller.h"
#include "support/fake_serial_link.h"
#include "support/memory_views.h"
#include "support/no_hid_backend.h"
#include "support/pty_pair.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace testing_support {

class ConsoleFixture {
public:
    // programDir: where the conversion table is looked for; the default is beside the tests,
    // where the build puts the generated table. remembered, restorePort: what the last runs
    // chose (ConsolePaths).
    explicit ConsoleFixture(bool com1Exists = true, const QString& workDir = QString(),
                            const QString& programDir = QString(), core::ConsoleClocks clocks = {},
                            core::RememberedSettings* remembered = nullptr, bool restorePort = false)
    {
        m_workDir = workDir.isEmpty() ? m_dir.path() : workDir;
        m_com1 = QDir(m_dir.path()).filePath(QStringLiteral("com1"));
        QFile(m_com1).open(QIODevice::WriteOnly);
        if (com1Exists)
            link.devices.insert(m_com1);
        QDir(m_dir.path()).mkdir(QStringLiteral("fallback"));
        core::ConsolePaths paths{m_workDir,
                                 programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir,
                                 fallbackDir()};
        paths.remembered = remembered;
        paths.restorePort = restorePort;
        m_controller =
            std::make_unique<core::ConsoleController>(w.views(), link, hid, paths, std::move(clocks));
        serial::PortMap map;
        map.set(1, m_com1);
        m_controller->setPortMap(map);
    }

    // A console on the given clocks (ConsoleClocks), COM1 there.
    explicit ConsoleFixture(core::ConsoleClocks clocks)
        : ConsoleFixture(true, QString(), QString(), std::move(clocks))
    {
    }

    void load() { m_controller->Form_Load(); }
    // A run of continuous playback under way, pressed as the user does (60 in the seconds box);
    // with the send-text box still empty nothing is sent.
    void startRun()
    {
        w.Text2.setText(QStringLiteral("60"));
        m_controller->Command3_Click();
    }
    core::ConsoleController& controller() { return *m_controller; }
    QString workDir() const { return m_workDir; }
    QString fallbackDir() const { return QDir(m_dir.path()).filePath(QStringLiteral("fallback")); }
    QString com1Device() const { return m_com1; }
    // What the status bar has said about the console itself, one notice a line.
    QString notices() const { return w.status.notices.join(QLatin1Char('\n')); }
    bool noticed(const QString& text) const { return !w.status.notices.filter(text).isEmpty(); }
    // Frames written to the port since the last call, each as one hex string.
    QByteArray takeWritten()
    {
        const QByteArray all = link.written();
        link.writes.clear();
        return all;
    }

    QTemporaryDir m_dir;
    view::MemoryWindow w;
    FakeSerialLink link;
    NoHidBackend hid;

private:
    QString m_workDir;
    QString m_com1;
    std::unique_ptr<core::ConsoleController> m_controller;
};

} // namespace testing_support
