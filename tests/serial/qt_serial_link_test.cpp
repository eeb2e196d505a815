// The real QSerialPort on a real pseudo terminal.

#include "serial/device_identity.h"
#include "serial/qt_serial_link.h"
#include "support/hex_text.h"
#include "support/pty_pair.h"

#include <QDir>
#include <QFile>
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
