// The serial link on a real pseudo terminal (opened by hand: pty_port.h).

#include "serial/device_identity.h"
#include "serial/qt_serial_link.h"
#include "support/hex_text.h"
#include "support/pty_pair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testing_support::PtyPair;
namespace {

TEST(QtSerialLink, BytesReachTheOtherEndAndRepliesComeBack)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    serial::QtSerialLink link;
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

TEST(QtSerialLink, ADeviceHeldUnderOneNameIsBusyUnderAnother)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryDir dir;
    const QString link = QDir(dir.path()).filePath(QStringLiteral("chip"));
    ASSERT_TRUE(QFile::link(pty.path(), link));
    serial::QtSerialLink first;
    ASSERT_TRUE(first.open(link, 9600, nullptr, nullptr));
    EXPECT_EQ(first.device(), link) << "told by the name it was opened by";
    for (const QString& name : {pty.path(), link}) {
        serial::QtSerialLink second;
        serial::OpenError error = serial::OpenError::None;
        EXPECT_FALSE(second.open(name, 9600, &error, nullptr)) << name.toStdString();
        EXPECT_EQ(error, serial::OpenError::Busy) << name.toStdString();
    }
    first.close();
    serial::QtSerialLink after;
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

    PtyPair free;
    ASSERT_TRUE(free.ok());
    ASSERT_TRUE(link.open(free.path(), 9600, nullptr, nullptr));
    EXPECT_FALSE(QFileInfo::exists(lockOf(free))) << "a lock file was made";
}

TEST(QtSerialLink, APseudoTerminalHasNoIdentityToBeToldAgainBy)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    EXPECT_FALSE(serial::identifyDevice(pty.path()).checkable());
}

TEST(QtSerialLink, LineSpeedChangesOnTheOpenPort)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    serial::QtSerialLink link;
    ASSERT_TRUE(link.open(pty.path(), 9600, nullptr, nullptr));
    EXPECT_EQ(pty.speed(), speed_t(B9600));
    ASSERT_TRUE(link.setBaudRate(115200));
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(pty.speed(), speed_t(B115200));
    ASSERT_TRUE(link.setBaudRate(4800));
    EXPECT_EQ(pty.speed(), speed_t(B4800));
}

TEST(QtSerialLink, MissingDeviceIsReportedAsNotFound)
{
    serial::QtSerialLink link;
    serial::OpenError error = serial::OpenError::None;
    EXPECT_FALSE(link.open(QStringLiteral("/dev/tqx-no-such-port"), 9600, &error, nullptr));
    EXPECT_EQ(error, serial::OpenError::NotFound);
    EXPECT_FALSE(link.isOpen());
}

TEST(QtSerialLink, VanishedDeviceIsLostOnceAndTheStreamOfErrorsStops)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    serial::QtSerialLink link;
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
