#include "bridge/hid_reader.h"
#include "bridge_test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using bridge_test::ScriptedDevice;

// The device fails after five reports; the queue holds three. The oldest give way, the loss is
// told once, and what was queued can still be taken after the thread has ended.
TEST(HidReader, BoundedQueueAndLostDevice)
{
    ScriptedDevice device;
    for (int code = 1; code <= 5; ++code)
        device.pushCode(quint8(code));
    device.pushError();

    bridge::HidReader reader(device, 3);
    QSignalSpy lost(&reader, &bridge::HidReader::deviceLost);
    reader.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.lost(); }, 5000));
    reader.stop();

    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(reader.lostReason(), QStringLiteral("scripted failure"));
    EXPECT_EQ(reader.dropped(), 2u);
    QList<int> codes;
    while (std::optional<QByteArray> report = reader.take())
        codes << int(quint8(report->at(1)));
    EXPECT_EQ(codes, (QList<int>{3, 4, 5}));
    EXPECT_FALSE(reader.take());
}

TEST(HidReader, StopEndsAnIdleReader)
{
    ScriptedDevice device;
    bridge::HidReader reader(device);
    reader.start();
    EXPECT_TRUE(reader.running());
    reader.stop();
    EXPECT_FALSE(reader.running());
    EXPECT_FALSE(reader.lost());
    EXPECT_FALSE(reader.hasReports());
}

} // namespace
