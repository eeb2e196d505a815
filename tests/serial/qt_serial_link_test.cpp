// The serial link on a real pseudo terminal, both ways it opens one: by hand (pty_port.h), and
// as a serial port, through QSerialPort and its lock file, which is what a real port gets.

#include "serial/device_identity.h"
#include "serial/qt_serial_link.h"
#include "serial/stale_lock.h"
#include "support/hex_text.h"
#include "support/pty_pair.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using testing_support::PtyPair;
using Ptys = serial::QtSerialLink::PseudoTerminals;
namespace {

// The serial library's lock file of a device in the first lock folder this user may write in,
// as the library chooses it.
QString libraryLockOf(const QString& device)
{
    for (const QString& folder : serial::lockFolders()) {
        if (QFileInfo(folder).isDir() && QFileInfo(folder).isWritable())
            return QDir(folder).filePath(
                QStringLiteral("LCK..") +
                QString(device).mid(QStringLiteral("/dev/").size()).replace(u'/', u'_'));
    }
    return QString();
}

// A pseudo terminal under a number that no lock file names: the serial library refuses a number
// whose lock another user's killed program left behind. Pairs under such numbers stay open
// meanwhile, so that the system hands out others.
class UnlockedPty {
public:
    UnlockedPty()
    {
        for (int i = 0; i < 32; ++i) {
            m_pairs.push_back(std::make_unique<PtyPair>());
            const PtyPair& last = *m_pairs.back();
            if (!last.ok() || !QFileInfo::exists(libraryLockOf(last.path())))
                return;
        }
    }
    PtyPair& pair() { return *m_pairs.back(); }

private:
    std::vector<std::unique_ptr<PtyPair>> m_pairs;
};

// The cases that hold whichever way the link opens a pseudo terminal.
class BothWays : public ::testing::TestWithParam<Ptys> {
protected:
    UnlockedPty m_unlocked;
    PtyPair& pty = m_unlocked.pair();
    Ptys ptys = GetParam();
};
INSTANTIATE_TEST_SUITE_P(QtSerialLink, BothWays, ::testing::Values(Ptys::ByHand, Ptys::AsSerialPorts),
                         [](const auto& info) {
                             return std::string(info.param == Ptys::ByHand ? "ByHand" : "AsSerialPorts");
                         });

TEST_P(BothWays, BytesReachTheOtherEndAndRepliesComeBack)
{
    ASSERT_TRUE(pty.ok());
    serial::QtSerialLink link(nullptr, ptys);
    serial::OpenError error;
    QString reason;
    ASSERT_TRUE(link.open(pty.path(), 9600, &error, &reason)) << reason.toStdString();
    const QByteArray frame = support::fromHex("FD 00 01 02");
    ASSERT_TRUE(link.write(frame));
    EXPECT_EQ(pty.readExactly(4), frame);

    QSignalSpy ready(&link, &serial::SerialLink::readyRead);
    pty.write("AO");
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.bytesAvailable() >= 2; }));
    EXPECT_GE(ready.count(), 1);
    EXPECT_EQ(link.readAll(), "AO");
}

TEST_P(BothWays, ADeviceHeldUnderOneNameIsBusyUnderAnother)
{
    ASSERT_TRUE(pty.ok());
    QTemporaryDir dir;
    const QString link = QDir(dir.path()).filePath(QStringLiteral("chip"));
    ASSERT_TRUE(QFile::link(pty.path(), link));
    serial::QtSerialLink first(nullptr, ptys);
    ASSERT_TRUE(first.open(link, 9600, nullptr, nullptr));
    EXPECT_EQ(first.device(), link) << "told by the name it was opened by";
    for (const QString& name : {pty.path(), link}) {
        serial::QtSerialLink second(nullptr, ptys);
        serial::OpenError error = serial::OpenError::None;
        EXPECT_FALSE(second.open(name, 9600, &error, nullptr)) << name.toStdString();
        EXPECT_EQ(error, serial::OpenError::Busy) << name.toStdString();
    }
    first.close();
    serial::QtSerialLink after(nullptr, ptys);
    EXPECT_TRUE(after.open(pty.path(), 9600, nullptr, nullptr)) << "closing lets go";
}

// The serial library locks a port with a file in the system's lock folder, named after it
// (LCK..pts_3). A pty number is handed out again and again, and a lock that a killed program of
// another user left under its name would bar the console's own virtual chip: a pseudo terminal
// is opened without such a file, and a lock under its name is no obstacle.
TEST(QtSerialLink, APseudoTerminalTakesNoLockFileAndNoneBarsIt)
{
    const QString lockFolder = QStringLiteral("/var/lock");
    if (!QFileInfo(lockFolder).isWritable())
        GTEST_SKIP() << "no lock folder to write in";
    const auto lockOf = [&](const PtyPair& pty) {
        return lockFolder + QStringLiteral("/LCK..") +
               pty.path().mid(QStringLiteral("/dev/").size()).replace(u'/', u'_');
    };
    PtyPair barred;
    ASSERT_TRUE(barred.ok());
    QLockFile held(lockOf(barred)); // as another program's that holds it, or left it behind
    ASSERT_TRUE(held.tryLock());
    serial::QtSerialLink link;
    serial::OpenError error = serial::OpenError::None;
    QString reason;
    EXPECT_TRUE(link.open(barred.path(), 9600, &error, &reason)) << reason.toStdString();
    link.close();

    // Another program may have left a lock under the new pty's number too: none may be ours.
    PtyPair free;
    ASSERT_TRUE(free.ok());
    ASSERT_TRUE(link.open(free.path(), 9600, nullptr, nullptr));
    QFile lock(lockOf(free));
    if (lock.open(QIODevice::ReadOnly)) {
        EXPECT_NE(lock.readLine().trimmed().toLongLong(), QCoreApplication::applicationPid())
            << "a lock file was made";
    }
}

// A serial port holds the library's lock file, under its process id, while it is open. A lock
// whose holder runs makes the port busy; one whose holder has ended, and that this user may
// remove, is taken over, so it is no stale lock to tell of.
TEST(QtSerialLink, ASerialPortHoldsTheLibrarysLockFileWhileOpen)
{
    UnlockedPty unlocked;
    PtyPair& pty = unlocked.pair();
    ASSERT_TRUE(pty.ok());
    const QString lock = libraryLockOf(pty.path());
    if (lock.isEmpty())
        GTEST_SKIP() << "no lock folder to write in";
    {
        serial::QtSerialLink link(nullptr, Ptys::AsSerialPorts);
        QString reason;
        ASSERT_TRUE(link.open(pty.path(), 9600, nullptr, &reason)) << reason.toStdString();
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << lock.toStdString();
        EXPECT_EQ(file.readLine().trimmed().toLongLong(), QCoreApplication::applicationPid());
    }
    EXPECT_FALSE(QFileInfo::exists(lock)) << "closing removes it";

    {
        QLockFile held(lock); // a running program's
        ASSERT_TRUE(held.tryLock());
        serial::QtSerialLink link(nullptr, Ptys::AsSerialPorts);
        serial::OpenError error = serial::OpenError::None;
        EXPECT_FALSE(link.open(pty.path(), 9600, &error, nullptr));
        EXPECT_EQ(error, serial::OpenError::Busy);
        EXPECT_FALSE(serial::staleLockOf(pty.path())) << "its holder runs";
    }

    QProcess ended; // a process id that no process has now
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted(10000));
    const qint64 gone = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(10000));
    {
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(gone) + "\ntqx-console\n" + QSysInfo::machineHostName().toUtf8() +
                   "\n");
    }
    serial::QtSerialLink link(nullptr, Ptys::AsSerialPorts);
    QString reason;
    EXPECT_TRUE(link.open(pty.path(), 9600, nullptr, &reason)) << reason.toStdString();
    link.close();
    QFile::remove(lock);
}

TEST(QtSerialLink, APseudoTerminalHasNoIdentityToBeToldAgainBy)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    EXPECT_FALSE(serial::identifyDevice(pty.path()).checkable());
}

TEST_P(BothWays, LineSpeedChangesOnTheOpenPort)
{
    ASSERT_TRUE(pty.ok());
    serial::QtSerialLink link(nullptr, ptys);
    ASSERT_TRUE(link.open(pty.path(), 9600, nullptr, nullptr));
    EXPECT_EQ(pty.speed(), speed_t(B9600));
    ASSERT_TRUE(link.setBaudRate(115200));
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(pty.speed(), speed_t(B115200));
    ASSERT_TRUE(link.setBaudRate(4800));
    EXPECT_EQ(pty.speed(), speed_t(B4800));
}

// The serial library takes its lock file before it looks for the device, so another program
// trying the same missing name at that moment holds the lock (made certain here): the device is
// still not found, not taken.
TEST_P(BothWays, MissingDeviceIsReportedAsNotFound)
{
    const QString device = QStringLiteral("/dev/tqx-no-such-port-%1").arg(QCoreApplication::applicationPid());
    for (const bool lockHeld : {false, true}) {
        std::optional<QLockFile> held;
        if (lockHeld && !libraryLockOf(device).isEmpty()) {
            held.emplace(libraryLockOf(device));
            ASSERT_TRUE(held->tryLock());
        }
        serial::QtSerialLink link(nullptr, ptys);
        serial::OpenError error = serial::OpenError::None;
        EXPECT_FALSE(link.open(device, 9600, &error, nullptr));
        EXPECT_EQ(error, serial::OpenError::NotFound) << "lock held: " << lockHeld;
        EXPECT_FALSE(link.isOpen());
    }
}

TEST_P(BothWays, VanishedDeviceIsLostOnceAndTheStreamOfErrorsStops)
{
    ASSERT_TRUE(pty.ok());
    serial::QtSerialLink link(nullptr, ptys);
    ASSERT_TRUE(link.open(pty.path(), 9600, nullptr, nullptr));
    QSignalSpy lost(&link, &serial::SerialLink::lost);
    QSignalSpy ready(&link, &serial::SerialLink::readyRead);
    pty.closeMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() > 0; }));
    // Give a storm of errors time to show; there must be none.
    QTest::qWait(300);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(link.isOpen());
    EXPECT_LT(ready.count(), 3);
}

} // namespace
