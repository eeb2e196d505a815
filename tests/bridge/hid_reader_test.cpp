#include "bridge/hid_reader.h"
#include "bridge_test_support.h"
#include "sim/simulated_bridge.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>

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

// The simulated board can end a waiting read: an idle bridge is read in one long wait, which
// wakes nobody, and stop() ends it at once.
TEST(HidReader, AnIdleInterruptibleDeviceIsReadInOneLongWait)
{
    struct Counting : bridge::HidDevice {
        explicit Counting(std::unique_ptr<bridge::HidDevice> d) : device(std::move(d)) {}
        int write(QByteArrayView report) override { return device->write(report); }
        int read(QByteArray& report, int timeoutMs) override
        {
            ++reads;
            lastTimeoutMs = timeoutMs;
            return device->read(report, timeoutMs);
        }
        QString lastError() const override { return device->lastError(); }
        bool canInterruptRead() const override { return device->canInterruptRead(); }
        void interruptRead() override { device->interruptRead(); }
        std::unique_ptr<bridge::HidDevice> device;
        std::atomic<int> reads{0};
        std::atomic<int> lastTimeoutMs{0};
    };
    sim::SimulatedBridge board;
    Counting device(
        board.open(board.enumerate(bridge::kBridgeVendorId, bridge::kBridgeProductId).first().path, nullptr));
    ASSERT_TRUE(device.device);
    bridge::HidReader reader(device);
    reader.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.reads.load() >= 1; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(device.reads.load(), 1);
    EXPECT_EQ(device.lastTimeoutMs.load(), bridge::HidReader::kInterruptibleReadBoundMs);
    reader.stop();
    EXPECT_FALSE(reader.running());
    EXPECT_FALSE(reader.lost());
}

} // namespace
