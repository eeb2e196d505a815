// The serial port piece on its own, over an in-memory link: choosing and opening a port, the
// status text, a vanished device, and reply bursts handed on as lines. The watch for a vanished
// device runs on a held timer that the tests fire; one test runs it on the real one.

#include "core/serial_port.h"
#include "support/fake_serial_link.h"
#include "support/held_step_timer.h"
#include "support/timer_events.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Session {
    enum class Watch { Held, Real };
    explicit Session(Watch clock = Watch::Held)
    {
        if (clock == Watch::Held) {
            auto held = std::make_unique<testing_support::HeldStepTimer>();
            watch = held.get();
            session.setWatchTimer(std::move(held));
        }
        com1 = QDir(dir.path()).filePath(QStringLiteral("com1"));
        QFile(com1).open(QIODevice::WriteOnly); // the watch looks for the device's file
        link.devices.insert(com1);
        serial::PortMap map;
        map.set(1, com1);
        map.set(2, QDir(dir.path()).filePath(QStringLiteral("missing")));
        session.setPortMap(map);
        QObject::connect(&session, &core::SerialPort::logLine, &session,
                         [this](const QString& line) { logLines << line; });
        QObject::connect(&session, &core::SerialPort::replyLine, &session,
                         [this](const serial::ReplyLine& line, const QDateTime& arrivedAt) {
                             replies << serial::replyText(line, hexPrefix);
                             arrivals << arrivedAt;
                         });
        QObject::connect(&session, &core::SerialPort::statusChanged, &session,
                         [this](const QString& text) { status = text; });
        QObject::connect(&link, &serial::SerialLink::readyRead, &session, [this] { session.bytesArrived(); });
    }

    // Opens COM1 on the device `identify` tells, which then vanishes; false when it did not open.
    bool openThenLose(const serial::DeviceIdentifier& identify)
    {
        session.setDeviceIdentifier(identify);
        const bool opened = session.choose(1).ok;
        link.vanish();
        return opened;
    }

    QTemporaryDir dir;
    QString com1;
    testing_support::FakeSerialLink link;
    core::SerialPort session{link};
    QString hexPrefix; // how the lines are written here; the session knows nothing of it
    testing_support::HeldStepTimer* watch = nullptr; // owned by the session; none on the real clock
    QStringList logLines;
    QStringList replies;
    QList<QDateTime> arrivals;
    QString status;
};

TEST(SerialPort, ChoosingAPort)
{
    struct Case {
        const char* name;
        int comNumber;
        bool ok;
        serial::OpenError error;
        bool device;
        const char* state;
    };
    const Case cases[] = {
        {"a device that exists", 1, true, serial::OpenError::NotFound, true, "已打开"},
        {"a device that does not", 2, false, serial::OpenError::NotFound, true, "已关闭"},
        {"a number with no device", 3, false, serial::OpenError::NotFound, false, "已关闭"},
    };
    for (const Case& c : cases) {
        Session s;
        const core::SerialPort::Opened opened = s.session.choose(c.comNumber);
        EXPECT_EQ(opened.ok, c.ok) << c.name;
        EXPECT_EQ(opened.error, c.error) << c.name;
        EXPECT_EQ(!opened.device.isEmpty(), c.device) << c.name;
        EXPECT_EQ(s.session.comNumber(), c.comNumber) << c.name;
        EXPECT_EQ(s.status, s.session.statusText()) << c.name;
        EXPECT_TRUE(s.status.startsWith(QStringLiteral("COM%1 → ").arg(c.comNumber))) << c.name;
        EXPECT_TRUE(s.status.endsWith(QStringLiteral("，9600 波特，") + QString::fromUtf8(c.state)))
            << c.name;
        EXPECT_TRUE(s.logLines.isEmpty()) << c.name;
    }
    Session s;
    s.session.choose(3);
    EXPECT_EQ(s.status, QStringLiteral("COM3 → 无对应设备，9600 波特，已关闭"));
    s.session.choose(0); // out of range: the number stays
    EXPECT_EQ(s.session.comNumber(), 3);
}

serial::DeviceIdentity adapter(const char* serialNumber)
{
    return serial::DeviceIdentity{true, 0x0403, 0x6001, QString::fromLatin1(serialNumber),
                                  QStringLiteral("1-2")};
}

// The one test on the real clock: the watch looks again about once a second by itself.
TEST(SerialPort, AVanishedAdapterIsToldOnceAndTheSameOneReopened)
{
    Session s(Session::Watch::Real);
    ASSERT_TRUE(s.openThenLose([](const QString&) { return adapter("A1B2"); }));
    s.link.vanish();
    EXPECT_TRUE(s.session.lost());
    EXPECT_EQ(
        s.logLines,
        QStringList{QStringLiteral("串口设备已断开：COM1（%1），串口已关闭：device removed").arg(s.com1)});
    EXPECT_TRUE(s.status.endsWith(QStringLiteral("设备已断开，等待重新连接")));

    s.link.devices.insert(s.com1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.link.isOpen(); }, 3000));
    EXPECT_FALSE(s.session.lost());
    EXPECT_EQ(s.link.device(), s.com1);
    EXPECT_EQ(s.logLines.last(), QStringLiteral("串口设备已恢复：COM1（%1），串口已重新打开").arg(s.com1));
    EXPECT_TRUE(s.status.endsWith(QStringLiteral("已打开")));
}

TEST(SerialPort, AnotherOrAnUnidentifiableDeviceIsNotReopened)
{
    struct Case {
        const char* name;
        serial::DeviceIdentifier identify;
        int lines;
        const char* state;
    };
    int opened = 0;
    const Case cases[] = {
        {"another adapter under the same name",
         [&](const QString&) { return adapter(opened++ == 0 ? "A1B2" : "C3D4"); }, 1,
         "设备已断开，等待重新连接"},
        {"a device that cannot be told again", [](const QString&) { return serial::DeviceIdentity{}; }, 2,
         "设备已断开，请重新选择端口"},
    };
    for (const Case& c : cases) {
        Session s;
        ASSERT_TRUE(s.openThenLose(c.identify)) << c.name;
        s.link.devices.insert(s.com1);
        for (int look = 0; look < 3 && s.watch->fire(); ++look) {
        } // the watch looks again and again: nothing reopens
        EXPECT_FALSE(s.link.isOpen()) << c.name;
        EXPECT_TRUE(s.session.lost()) << c.name;
        EXPECT_EQ(s.logLines.size(), c.lines) << c.name;
        EXPECT_TRUE(s.status.endsWith(QString::fromUtf8(c.state))) << c.name;
    }
}

TEST(SerialPort, ABurstBecomesReplyLinesInOrder)
{
    Session s;
    ASSERT_TRUE(s.session.choose(1).ok);
    s.hexPrefix = QStringLiteral("0x");
    const QDateTime before = QDateTime::currentDateTime();
    s.link.deliver(QByteArray("AO"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.replies.size() >= 2; }, 3000));
    EXPECT_EQ(s.replies, (QStringList{QStringLiteral("<---- 返回：0x41  接收成功"),
                                      QStringLiteral("<---- 返回：0x4F  芯片空闲")}));
    // One burst, one arrival.
    ASSERT_EQ(s.arrivals.size(), 2);
    EXPECT_EQ(s.arrivals[0], s.arrivals[1]);
    EXPECT_GE(s.arrivals[0], before);
    EXPECT_LE(s.arrivals[0], QDateTime::currentDateTime());
}

TEST(SerialPort, WithInterpretationOffBytesWaitUnreadUntilItIsOnAgain)
{
    Session s;
    ASSERT_TRUE(s.session.choose(1).ok);
    s.session.setInterpretReplies(false);
    s.link.deliver(QByteArray("A"));
    QTest::qWait(100); // nothing is to happen meanwhile
    EXPECT_TRUE(s.replies.isEmpty());
    EXPECT_EQ(s.link.bytesAvailable(), 1);

    s.session.setInterpretReplies(true); // what waited is read
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.replies.isEmpty(); }, 3000));
    EXPECT_EQ(s.replies, QStringList{QStringLiteral("<---- 返回：41  接收成功")});
}

// The watch ticks only while a port is lost and can come back: not once the device is open
// again, and never for a device that cannot be told again (the user chooses anew).
TEST(SerialPort, TheWatchStopsOnceReopenedOrNeverStartsWhenAbandoned)
{
    struct Case {
        const char* name;
        serial::DeviceIdentifier identify;
        bool reopens;
    };
    const Case cases[] = {
        {"reopened", [](const QString&) { return adapter("A1B2"); }, true},
        {"abandoned", [](const QString&) { return serial::DeviceIdentity{}; }, false},
    };
    for (const Case& c : cases) {
        Session s;
        ASSERT_TRUE(s.openThenLose(c.identify)) << c.name;
        s.link.devices.insert(s.com1);
        EXPECT_EQ(s.watch->fire(), c.reopens) << c.name;
        EXPECT_EQ(s.link.isOpen(), c.reopens) << c.name;
        // Nothing ticks on: no watch armed, no other timer.
        EXPECT_FALSE(s.watch->pending()) << c.name;
        EXPECT_EQ(testing_support::timerEventsDuring(100), 0) << c.name;
        EXPECT_EQ(s.link.isOpen(), c.reopens) << c.name;
    }
}

TEST(SerialPort, ClosingEndsTheWatchAndThePort)
{
    Session s;
    ASSERT_TRUE(s.openThenLose([](const QString&) { return adapter("A1B2"); }));
    ASSERT_TRUE(s.watch->pending());
    s.session.close();
    s.link.devices.insert(s.com1);
    EXPECT_FALSE(s.watch->fire()); // no watch left to look
    EXPECT_FALSE(s.link.isOpen());
}

} // namespace
