// What the console remembers between runs: read at start, written at each change the user
// makes (so a killed run keeps it), never read or written through anything but a regular
// file, and a port restored only when the very device chosen last is there.

#include "core/remembered_settings.h"
#include "files/save_target.h"

#include "support/console_fixture.h"
#include "support/read_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using core::RememberedSettings;
using testing_support::readFile;

struct SettingsDir {
    QTemporaryDir dir;
    QString path = QDir(dir.path()).filePath(QStringLiteral("tqx-console/tqx-console.conf"));
    SettingsDir() { QDir(dir.path()).mkpath(QStringLiteral("tqx-console")); }
    void write(const QByteArray& bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

const QByteArray kChosen = "[text]\nencoding=3\n[port]\nlineSpeed=2\n[playback]\ncontinuousSeconds=45\n";

TEST(RememberedSettings, TheStandardPlaceIsUnderXdgConfigHome)
{
    const QByteArray home = qgetenv("XDG_CONFIG_HOME");
    ASSERT_FALSE(home.isEmpty()) << "the tests run with a configuration folder of their own";
    EXPECT_EQ(RememberedSettings::standardPath(),
              QString::fromLocal8Bit(home) + QStringLiteral("/tqx-console/tqx-console.conf"));
}

// A relative XDG_CONFIG_HOME is no place at all (the folder it names depends on where the console
// was started): the settings stay in ~/.config, found again from any folder.
TEST(RememberedSettings, ARelativeXdgConfigHomeIsPassedOver)
{
    const QByteArray home = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "relative/config");
    const QString path = RememberedSettings::standardPath();
    qputenv("XDG_CONFIG_HOME", home);
    EXPECT_EQ(path, QDir::homePath() + QStringLiteral("/.config/tqx-console/tqx-console.conf"));
}

TEST(RememberedSettings, AChangeIsOnDiskAtOnceAndReadByTheNextRun)
{
    SettingsDir s;
    {
        RememberedSettings first(s.path);
        EXPECT_TRUE(first.loadNotice().isEmpty());
        EXPECT_FALSE(first.encoding());
        EXPECT_FALSE(QFile::exists(s.path)) << "nothing chosen, nothing written";
        first.setEncoding(4);
        first.setLineSpeed(0);
        first.setSeconds(QStringLiteral("120"));
        first.flush(); // a matter of milliseconds: the writer's thread is not waiting for anything
        // Still running (a kill now loses nothing): the file holds every choice.
        RememberedSettings meanwhile(s.path);
        EXPECT_EQ(meanwhile.encoding(), 4);
        EXPECT_EQ(meanwhile.lineSpeed(), 0);
        EXPECT_EQ(meanwhile.seconds(), QStringLiteral("120"));
    }
}

// The seconds box is remembered as the user leaves it: emptied, or holding what the file cannot
// keep, it comes back empty, never as a number typed on the way (123456 of 1234567).
TEST(RememberedSettings, SecondsLeftEmptyOrTooLongAreForgotten)
{
    SettingsDir s;
    RememberedSettings r(s.path);
    for (const char* typed : {"1", "12", "123456", "1234567"})
        r.setSeconds(QString::fromLatin1(typed));
    r.flush();
    EXPECT_TRUE(RememberedSettings(s.path).seconds().isEmpty());
    r.setSeconds(QStringLiteral("45"));
    r.flush();
    EXPECT_EQ(RememberedSettings(s.path).seconds(), QStringLiteral("45"));
    r.setSeconds(QString());
    r.flush();
    EXPECT_TRUE(RememberedSettings(s.path).seconds().isEmpty());
}

TEST(RememberedSettings, ValuesOutOfRangeFallBackToTheirDefaults)
{
    SettingsDir s;
    s.write("[text]\nencoding=5\n[port]\nlineSpeed=-1\nvendorId=70000\nproductId=1\nserialNumber=A\n"
            "[playback]\ncontinuousSeconds=0\n[window]\ngeometry=garbage\n");
    RememberedSettings r(s.path);
    EXPECT_TRUE(r.loadNotice().isEmpty());
    EXPECT_FALSE(r.encoding());
    EXPECT_FALSE(r.lineSpeed());
    EXPECT_TRUE(r.seconds().isEmpty());
    EXPECT_FALSE(r.port());
    for (const char* seconds : {"1234567", "12a", "-5"}) {
        s.write(QByteArray("[playback]\ncontinuousSeconds=") + seconds + "\n");
        EXPECT_TRUE(RememberedSettings(s.path).seconds().isEmpty()) << seconds;
    }
}

TEST(RememberedSettings, ALinkIsFollowedToTheRegularFileItNames)
{
    SettingsDir s;
    const QString target = QDir(s.dir.path()).filePath(QStringLiteral("elsewhere.conf"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kChosen);
    file.close();
    ASSERT_TRUE(QFile::link(target, s.path));
    RememberedSettings r(s.path);
    EXPECT_TRUE(r.loadNotice().isEmpty());
    EXPECT_EQ(r.encoding(), 3);
    r.setEncoding(0);
    r.flush();
    EXPECT_TRUE(QFileInfo(s.path).isSymLink()) << "the link stays a link";
    EXPECT_TRUE(readFile(target).contains("encoding=0"));
}

TEST(RememberedSettings, WhatIsNoReadableSettingsFileGivesTheDefaultsOneNoticeAndIsLeftAlone)
{
    struct Case {
        const char* name;
        std::function<void(const SettingsDir&)> make;
        const char* told;
    };
    const Case cases[] = {
        {"fifo", [](const SettingsDir& s) { ASSERT_EQ(::mkfifo(QFile::encodeName(s.path), 0644), 0); },
         "不是普通文件"},
        {"folder", [](const SettingsDir& s) { QDir().mkpath(s.path); }, "不是普通文件"},
        {"device", [](const SettingsDir& s) { QFile::link(QStringLiteral("/dev/null"), s.path); },
         "不是普通文件"},
        {"binary", [](const SettingsDir& s) { s.write(QByteArray("[text]\nencoding=3\n\0\xff\xfe", 21)); },
         "已损坏"},
        {"not utf-8", [](const SettingsDir& s) { s.write("[text]\nencoding=3\nname=\xc3\x28\n"); }, "已损坏"},
        {"dangling link",
         [](const SettingsDir& s) { QFile::link(QStringLiteral("/nonexistent/tqx.conf"), s.path); },
         "不存在"},
        {"unreadable",
         [](const SettingsDir& s) {
             s.write(kChosen);
             ::chmod(QFile::encodeName(s.path), 0);
         },
         "无法读取"},
    };
    for (const Case& c : cases) {
        if (std::string(c.name) == "unreadable" && ::geteuid() == 0)
            continue; // the superuser reads every file
        SettingsDir s;
        c.make(s);
        struct stat before {};
        ::lstat(QFile::encodeName(s.path), &before);
        const QByteArray bytesBefore = QFileInfo(s.path).isFile() ? readFile(s.path) : QByteArray();
        QStringList told;
        {
            RememberedSettings r(s.path);
            r.setWriteNotices([&told](const QString& text) { told << text; });
            EXPECT_TRUE(r.loadNotice().contains(QString::fromUtf8(c.told)))
                << c.name << r.loadNotice().toStdString();
            EXPECT_FALSE(r.encoding()) << c.name;
            r.setEncoding(1);
            r.setLineSpeed(2);
        }
        EXPECT_TRUE(told.isEmpty()) << c.name << ": told once, at start-up";
        struct stat after {};
        ::lstat(QFile::encodeName(s.path), &after);
        EXPECT_EQ(before.st_mode, after.st_mode) << c.name;
        EXPECT_EQ(before.st_ino, after.st_ino) << c.name << ": never replaced";
        if (QFileInfo(s.path).isFile()) {
            EXPECT_EQ(readFile(s.path), bytesBefore) << c.name;
        }
    }
}

// QSettings waits for its lock file and re-reads a file that changed, with no way to stop: a
// FIFO or a folder in any place it opens, made before the start or while the console runs, must
// not hold the window nor the program's end. Removing a stale lock, QLockFile takes a lock of
// its own beside it (".rmlock") and reads one it finds there. The change is made on a thread of
// its own, so that a wait fails the test (and is then released) instead of holding it.
TEST(RememberedSettings, AFifoOrAFolderInPlaceOfTheFileOrItsLocksIsNeverWaitedOn)
{
    struct Case {
        const char* name;
        bool folder;        // a folder, else a FIFO
        const char* suffix; // of the name it takes, after the settings file's
        bool staleLock;     // a lock left by a console that was killed holding it
    };
    const Case cases[] = {
        {"FIFO as the lock", false, ".lock", false},
        {"folder as the lock", true, ".lock", false},
        {"the file replaced by a FIFO while running", false, "", false},
        {"FIFO as the stale lock's remover", false, ".lock.rmlock", true},
        {"folder as the stale lock's remover", true, ".lock.rmlock", true},
    };
    for (const Case& c : cases) {
        SettingsDir s;
        s.write(kChosen);
        const QString there = s.path + QString::fromLatin1(c.suffix);
        auto settings = std::make_unique<RememberedSettings>(s.path);
        ASSERT_TRUE(settings->loadNotice().isEmpty()) << c.name;
        if (*c.suffix == 0)
            ASSERT_TRUE(QFile::remove(s.path));
        if (c.staleLock) {
            QFile lock(s.path + QStringLiteral(".lock"));
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            lock.write("999999\ntqx-console\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        }
        const QByteArray name = QFile::encodeName(there);
        if (c.folder) {
            ASSERT_EQ(::mkdir(name.constData(), 0755), 0) << c.name;
            const struct timespec old[2] = {{0, 0}, {0, 0}}; // long stale, as after a crash
            ::utimensat(AT_FDCWD, name.constData(), old, 0);
        } else {
            ASSERT_EQ(::mkfifo(name.constData(), 0644), 0) << c.name;
        }
        QStringList told;
        settings->setWriteNotices([&told](const QString& text) { told << text; });
        std::mutex mutex;
        std::condition_variable doneChanged;
        bool done = false;
        core::SettingsWriter::End end;
        std::thread change([&] {
            settings->setEncoding(1);
            settings->flush();
            end = settings->finish(std::chrono::seconds(5));
            const std::lock_guard lock(mutex);
            done = true;
            doneChanged.notify_all();
        });
        const auto waitForTheChange = [&](std::chrono::seconds limit) {
            std::unique_lock lock(mutex);
            return doneChanged.wait_for(lock, limit, [&] { return done; });
        };
        const bool ended = waitForTheChange(std::chrono::seconds(20));
        // Let a waiting write go: a writer wakes the reader of the FIFO, and neither the FIFO
        // nor the folder is in the way again.
        while (!ended && !waitForTheChange(std::chrono::seconds(1))) {
            if (!c.folder)
                ::close(::open(name.constData(), O_WRONLY | O_NONBLOCK));
            ::unlink(name.constData());
            ::rmdir(name.constData());
        }
        change.join();
        EXPECT_TRUE(ended) << c.name << ": the change waited";
        EXPECT_TRUE(end.ended) << c.name << ": the end waited";
        EXPECT_EQ(told.size(), 1) << c.name;
        EXPECT_EQ(end.unsaved.size(), 1) << c.name;
        EXPECT_TRUE(end.unsaved.value(0).contains(QStringLiteral("text/encoding=1"))) << c.name;
        struct stat st {};
        if (ended) {
            EXPECT_EQ(::lstat(name.constData(), &st), 0) << c.name;
            EXPECT_EQ(c.folder ? S_ISDIR(st.st_mode) : S_ISFIFO(st.st_mode), true)
                << c.name << ": left as it is";
        }
    }
}

// A change that could not be written is kept: once the way is free, the next change writes it,
// and so does choosing the same value again (it was never written, so it is no repeat).
TEST(RememberedSettings, AChangeThatCouldNotBeWrittenIsWrittenAtTheNextTry)
{
    SettingsDir s;
    s.write(kChosen);
    RememberedSettings settings(s.path);
    QStringList told;
    settings.setWriteNotices([&told](const QString& text) { told << text; });
    const QByteArray lock = QFile::encodeName(s.path + QStringLiteral(".lock"));
    ASSERT_EQ(::mkfifo(lock.constData(), 0644), 0);
    settings.setLineSpeed(0);
    settings.setEncoding(1);
    settings.flush();
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(readFile(s.path), kChosen);
    ASSERT_EQ(::unlink(lock.constData()), 0);
    settings.setEncoding(1); // the same choice again
    settings.flush();
    const RememberedSettings next(s.path);
    EXPECT_EQ(next.encoding(), 1);
    EXPECT_EQ(next.lineSpeed(), 0) << "the change before it, kept as well";
    EXPECT_TRUE(settings.finish().unsaved.isEmpty());
    EXPECT_EQ(told.size(), 1) << "told once";
}

// The lock's holder lets go right after the writer has looked at the lock: one look says
// "a regular file" and the write goes on; two looks ("is there something?", then "is it a
// regular file?") would have seen something that is neither.
TEST(RememberedSettings, ALockLetGoWhileTheWriterLooksIsNoReasonToLoseAChange)
{
    SettingsDir s;
    s.write(kChosen);
    const QString lockPath = s.path + QStringLiteral(".lock");
    QFile held(lockPath);
    ASSERT_TRUE(held.open(QIODevice::WriteOnly)); // an empty lock file: its holder is about to let go
    held.close();
    std::atomic<bool> letGo = false;
    core::testing::setAfterLook([&](const QString& path) {
        if (path == lockPath && !letGo.exchange(true))
            QFile::remove(lockPath);
    });
    QStringList told;
    {
        RememberedSettings settings(s.path);
        settings.setWriteNotices([&told](const QString& text) { told << text; });
        settings.setEncoding(1);
        settings.flush();
        EXPECT_TRUE(settings.finish().unsaved.isEmpty());
    }
    core::testing::setAfterLook(nullptr);
    EXPECT_TRUE(letGo);
    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(RememberedSettings(s.path).encoding(), 1);
}

// Another program holds the lock: the program's end waits for the writer a bounded time, then
// ends without it and says which change is not saved. The writer, let go later, still writes it.
TEST(RememberedSettings, TheEndWaitsABoundedTimeAndNamesWhatIsNotSaved)
{
    SettingsDir s;
    s.write(kChosen);
    QLockFile held(s.path + QStringLiteral(".lock"));
    ASSERT_TRUE(held.tryLock());
    auto settings = std::make_unique<RememberedSettings>(s.path);
    settings->setEncoding(1);
    const core::SettingsWriter::End end = settings->finish(std::chrono::milliseconds(100));
    EXPECT_FALSE(end.ended);
    ASSERT_EQ(end.unsaved.size(), 1);
    EXPECT_TRUE(end.unsaved[0].contains(QStringLiteral("text/encoding=1"))) << end.unsaved[0].toStdString();
    EXPECT_TRUE(end.unsaved[0].contains(QDir::toNativeSeparators(s.path)));
    settings.reset(); // as the program ends
    held.unlock();
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(s.path).contains("encoding=1"); }, 60000));
}

// QSettings syncs every change to the disk and waits for its lock file; none of that is the
// window's to wait for. Here another holder keeps the lock: the change returns at once, and is
// on the disk once the lock is free.
TEST(RememberedSettings, AChangeNeverWaitsForTheDisk)
{
    SettingsDir s;
    s.write(kChosen);
    RememberedSettings settings(s.path);
    QLockFile held(s.path + QStringLiteral(".lock"));
    ASSERT_TRUE(held.tryLock());
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::thread change([&] {
        settings.setEncoding(1);
        settings.setSeconds(QStringLiteral("30"));
        const std::lock_guard lock(mutex);
        done = true;
        doneChanged.notify_all();
    });
    bool returned = false;
    {
        std::unique_lock lock(mutex);
        returned = doneChanged.wait_for(lock, std::chrono::seconds(5), [&] { return done; });
    }
    held.unlock(); // lets a change that waited go, so that a failure ends
    change.join();
    EXPECT_TRUE(returned) << "the change waited for the lock";
    settings.flush();
    const RememberedSettings next(s.path);
    EXPECT_EQ(next.encoding(), 1);
    EXPECT_EQ(next.seconds(), QStringLiteral("30"));
}

// ---------------------------------------------------------------- the console with them

serial::DeviceIdentity adapter(const char* serialNumber)
{
    serial::DeviceIdentity id;
    id.usb = true;
    id.vendorId = 0x10c4;
    id.productId = 0xea60;
    id.serialNumber = QString::fromLatin1(serialNumber);
    return id;
}

struct RememberingConsole : testing_support::ConsoleFixture {
    QString com3 = QDir(m_dir.path()).filePath(QStringLiteral("com3"));
    RememberingConsole(RememberedSettings& settings, bool restorePort, const char* com3Serial = "A1")
        : ConsoleFixture(true, QString(), QString(), identifying(this, com3Serial), &settings, restorePort)
    {
        QFile(com3).open(QIODevice::WriteOnly);
        link.devices.insert(com3);
        serial::PortMap map;
        map.set(1, com1Device());
        map.set(3, com3);
        controller().setPortMap(map);
    }
    // COM3 is the USB adapter of that serial number (asked only once the console runs).
    static core::ConsoleClocks identifying(const RememberingConsole* console, const char* com3Serial)
    {
        core::ConsoleClocks clocks;
        clocks.identify = [console, com3Serial](const QString& device) {
            return device == console->com3 ? adapter(com3Serial) : serial::DeviceIdentity();
        };
        return clocks;
    }
};

TEST(RememberedSettings, StartUpTakesTheRememberedChoicesAndTheUsersChangesAreWritten)
{
    SettingsDir s;
    s.write(kChosen);
    RememberedSettings settings(s.path);
    RememberingConsole console(settings, true);
    console.load();
    EXPECT_EQ(console.w.Combo5.currentIndex(), 3);
    EXPECT_EQ(console.controller().EncodingMode, 3);
    EXPECT_EQ(console.w.Combo2.currentIndex(), 2);
    EXPECT_EQ(console.link.baudRate(), 57600);
    EXPECT_EQ(console.w.Text2.text(), QStringLiteral("45"));
    EXPECT_EQ(console.controller().serialPort().comNumber(), 1) << "no port remembered: COM1, as always";
    EXPECT_EQ(readFile(s.path), kChosen) << "the start-up writes nothing";

    console.w.Combo2.setCurrentIndex(0);
    console.controller().Combo2_Click();
    console.w.Combo5.setCurrentIndex(0);
    console.controller().Combo5_Click();
    console.w.Combo1.setCurrentIndex(2);
    console.controller().Combo1_Click();
    console.w.Text2.setText(QStringLiteral("600"));
    console.controller().Text2_Change();
    settings.flush();
    const RememberedSettings next(s.path);
    EXPECT_EQ(next.lineSpeed(), 0);
    EXPECT_EQ(next.encoding(), 0);
    EXPECT_EQ(next.seconds(), QStringLiteral("600"));
    ASSERT_TRUE(next.port());
    EXPECT_TRUE(serial::sameDevice(*next.port(), adapter("A1")));
}

TEST(RememberedSettings, TheRememberedPortOpensOnlyWhenThatDeviceIsThereAndNothingNamesAPort)
{
    struct Case {
        const char* name;
        const char* com3Serial; // the adapter now under COM3's name
        bool restorePort;       // no --emulator, no --port
        int opened;
    };
    const Case cases[] = {
        {"same device", "A1", true, 3},
        {"another adapter under its name", "B2", true, 1},
        {"--port or --emulator given", "A1", false, 1},
    };
    for (const Case& c : cases) {
        SettingsDir s;
        {
            RememberedSettings write(s.path);
            write.setPort(adapter("A1"));
        }
        RememberedSettings settings(s.path);
        RememberingConsole console(settings, c.restorePort, c.com3Serial);
        console.load();
        EXPECT_EQ(console.controller().serialPort().comNumber(), c.opened) << c.name;
        EXPECT_EQ(console.w.Combo1.currentIndex(), c.opened - 1) << c.name;
        EXPECT_TRUE(console.controller().serialPort().isOpen()) << c.name;
        EXPECT_TRUE(RememberedSettings(s.path).port()) << c.name << ": the start-up forgets nothing";
    }
}

// A run whose ports the command line names (--emulator's pseudo terminal, --port) is no reason
// to forget the adapter of the everyday runs: choosing a port that cannot be told again keeps
// it; choosing another adapter is a choice like any.
TEST(RememberedSettings, APortOfTheCommandLineLeavesTheRememberedAdapter)
{
    SettingsDir s;
    {
        RememberedSettings write(s.path);
        write.setPort(adapter("A1"));
    }
    RememberedSettings settings(s.path);
    RememberingConsole console(settings, false, "B2");
    console.load();
    console.w.Combo1.setCurrentIndex(0); // COM1, with no identity
    console.controller().Combo1_Click();
    settings.flush();
    ASSERT_TRUE(RememberedSettings(s.path).port());
    EXPECT_TRUE(serial::sameDevice(*RememberedSettings(s.path).port(), adapter("A1")));
    console.w.Combo1.setCurrentIndex(2); // COM3, another adapter
    console.controller().Combo1_Click();
    settings.flush();
    ASSERT_TRUE(RememberedSettings(s.path).port());
    EXPECT_TRUE(serial::sameDevice(*RememberedSettings(s.path).port(), adapter("B2")));
}

TEST(RememberedSettings, NoSettingsStartsAsAlwaysAndWritesNothing)
{
    SettingsDir s;
    RememberedSettings fresh; // --fresh
    RememberingConsole console(fresh, true);
    console.load();
    EXPECT_EQ(console.w.Combo5.currentIndex(), 1);
    EXPECT_EQ(console.w.Combo2.currentIndex(), 1);
    EXPECT_EQ(console.link.baudRate(), 9600);
    EXPECT_TRUE(console.w.Text2.text().isEmpty());
    EXPECT_EQ(console.controller().serialPort().comNumber(), 1);
    console.w.Combo5.setCurrentIndex(4);
    console.controller().Combo5_Click();
    EXPECT_FALSE(QFile::exists(s.path));
    EXPECT_TRUE(console.notices().isEmpty());
}

// 记住发送文本: the text comes back in the next run when the initial text file is empty, never
// over the file's text, never unticked, never with --fresh; a text too long is not kept.
TEST(RememberedSettings, TheSendTextIsKeptOnlyWhileTicked)
{
    SettingsDir s;
    {
        RememberedSettings r(s.path);
        EXPECT_FALSE(r.keepsSendText()) << "off unless ticked";
        EXPECT_FALSE(r.setSendText(QStringLiteral("not kept")));
        r.setKeepSendText(true);
        EXPECT_TRUE(r.setSendText(QStringLiteral("欢迎光临\r\n[v3]第二行")));
        r.flush();
    }
    EXPECT_TRUE(RememberedSettings(s.path).keepsSendText());
    EXPECT_EQ(RememberedSettings(s.path).sendText(), QStringLiteral("欢迎光临\r\n[v3]第二行"));

    // At the start-up: an empty file gives the kept text, a file with text its own.
    const auto startWith = [&](const QByteArray& fileBytes, RememberedSettings& settings) {
        RememberingConsole console(settings, false);
        QFile file(QDir(console.workDir()).filePath(QStringLiteral("初始默认文本.txt")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fileBytes);
        file.close();
        console.load();
        return console.w.Text3.text();
    };
    {
        RememberedSettings r(s.path);
        EXPECT_EQ(startWith("", r), QStringLiteral("欢迎光临\r\n[v3]第二行"));
        EXPECT_EQ(startWith("\xC4\xE3\xBA\xC3", r), QStringLiteral("你好"));
        RememberedSettings fresh;
        EXPECT_EQ(startWith("", fresh), QString());
    }

    // The longest text kept, and one longer, which forgets what was kept.
    {
        RememberedSettings r(s.path);
        const QString longest(RememberedSettings::kMaxSendText, QChar(0x6C49));
        EXPECT_TRUE(r.setSendText(longest));
        r.flush();
        EXPECT_EQ(RememberedSettings(s.path).sendText(), longest) << "six bytes a character still read";
        EXPECT_FALSE(r.setSendText(longest + QLatin1Char('x')));
        r.flush();
        EXPECT_TRUE(RememberedSettings(s.path).sendText().isEmpty());
        EXPECT_TRUE(r.setSendText(QStringLiteral("短")));
        r.setKeepSendText(false);
        r.flush();
    }
    const RememberedSettings unticked(s.path);
    EXPECT_FALSE(unticked.keepsSendText());
    EXPECT_TRUE(unticked.sendText().isEmpty());
    EXPECT_FALSE(readFile(s.path).contains("sendText=")) << "unticked, the text is gone from the file";
}

} // namespace

// 显示时间 is remembered as the other choices are: ticked, the next run starts with it ticked and
// its first records stamped; cleared, it starts cleared; --fresh starts with it cleared and leaves
// the file as it is.
TEST(RememberedSettings, TimeStampsAreRememberedAndFreshStartsWithoutThem)
{
    SettingsDir s;
    {
        RememberedSettings settings(s.path);
        RememberingConsole console(settings, true);
        console.load();
        EXPECT_FALSE(console.w.Check6.isChecked());
        console.w.Check6.setChecked(true);
        console.controller().Check6_Click();
        settings.flush();
    }
    const QByteArray ticked = readFile(s.path);
    EXPECT_TRUE(RememberedSettings(s.path).timeStamps());
    {
        RememberedSettings fresh; // --fresh
        RememberingConsole console(fresh, true);
        console.load();
        EXPECT_FALSE(console.w.Check6.isChecked());
        console.controller().Command28_Click();
        EXPECT_TRUE(console.controller().logText().startsWith(QStringLiteral("发出一帧"))) << "no stamp";
    }
    EXPECT_EQ(readFile(s.path), ticked) << "--fresh leaves the settings untouched";
    {
        RememberedSettings settings(s.path);
        RememberingConsole console(settings, true);
        console.load();
        EXPECT_TRUE(console.w.Check6.isChecked());
        console.controller().Command28_Click();
        EXPECT_TRUE(console.controller().logText().startsWith(QStringLiteral("[")))
            << console.controller().logText().toStdString();
        EXPECT_EQ(readFile(s.path), ticked) << "the start-up writes nothing";
        console.w.Check6.setChecked(false);
        console.controller().Check6_Click();
        settings.flush();
    }
    EXPECT_FALSE(RememberedSettings(s.path).timeStamps());
    RememberedSettings settings(s.path);
    RememberingConsole console(settings, true);
    console.load();
    EXPECT_FALSE(console.w.Check6.isChecked());
}
