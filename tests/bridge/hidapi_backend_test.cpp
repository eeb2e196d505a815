/*
 * Opens a path with no device and expects null and an error text. A second test, run when an
 * environment variable asks for it, sends a stop frame to an attached bridge and waits up to two
 * seconds for a logged line.
 */
#include "bridge/bridge_link.h"
#include "bridge/hidapi_backend.h"
#include "bridge_test_support.h"
#include "protocol/frame.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(HidapiBackend, MissingDeviceNodeDoesNotOpen)
{
    bridge::HidapiBackend backend;
    QString error;
    EXPECT_FALSE(backend.open(QStringLiteral("/nonexistent/hidraw99"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// With a bridge attached, TQX_TEST_BRIDGE=1 runs the stop frame through it.
TEST(HidapiBackend, RealBridgeAnswersAStopFrame)
{
    // An unset or non-numeric variable reads as 0, so the test is skipped by default.
    if (qEnvironmentVariableIntValue("TQX_TEST_BRIDGE") != 1)
        GTEST_SKIP() << "no bridge named (set TQX_TEST_BRIDGE=1 with the bridge attached)";
    bridge::HidapiBackend backend;
    bridge::BridgeLink link(backend);
    bridge_test::RecordingHost host(link);
    ASSERT_TRUE(link.discover()) << host.lines.join(QLatin1Char('\n')).toStdString();
    const QByteArray stop = frame::control(frame::Command::Stop);
    link.send(stop, int(stop.size()) - 1);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.lines.isEmpty(); }, 2000));
}

} // namespace
