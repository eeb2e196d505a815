// Where a reply burst ends: status bytes end it as they arrive, a version text waits for the
// line to fall quiet. The link is the in-memory one, so "at once" means before the arrival
// has been handled, with no event loop in between.

#include "serial/burst_gatherer.h"
#include "support/fake_serial_link.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Arrival {
    QByteArray bytes;
    QList<QByteArray> burstsAtOnce; // bursts read before the arrival has been handled
};

struct GatherCase {
    const char* name;
    QList<Arrival> arrivals;
    QList<QByteArray> burstsAfterQuiet; // bursts read once the line fell quiet
};

TEST(BurstGatherer, StatusBytesEndTheBurstAtOnceAVersionTextWaitsForTheGap)
{
    const GatherCase cases[] = {
        {"one status byte", {{"A", {"A"}}}, {}},
        {"status bytes read together stay one burst", {{"AOO", {"AOO"}}}, {}},
        {"status bytes read apart are two bursts", {{"A", {"A"}}, {"O", {"O"}}}, {}},
        {"an unknown byte is no version text", {{QByteArray("\x00", 1), {QByteArray("\x00", 1)}}}, {}},
        {"a version text at line pace", {{"S", {}}, {"V", {}}, {"1.0", {}}}, {"SV1.0"}},
        {"status then a version text in one read", {{"AS", {}}, {"V1", {}}}, {"ASV1"}},
        {"a status burst, then a version text", {{"A", {"A"}}, {"SV1", {}}}, {"SV1"}},
    };
    for (const GatherCase& c : cases) {
        testing_support::FakeSerialLink link;
        link.devices << QStringLiteral("/dev/chip");
        ASSERT_TRUE(link.open(QStringLiteral("/dev/chip"), 115200, nullptr, nullptr));
        serial::BurstGatherer gatherer(link);
        QList<QByteArray> bursts;
        QObject::connect(&gatherer, &serial::BurstGatherer::burstComplete, &link,
                         [&] { bursts << link.readAll(); });
        for (const Arrival& a : c.arrivals) {
            const qsizetype before = bursts.size();
            link.received += a.bytes;
            gatherer.bytesArrived();
            EXPECT_EQ(bursts.mid(before), a.burstsAtOnce) << c.name << ": " << a.bytes.toHex(' ').constData();
        }
        const qsizetype before = bursts.size();
        EXPECT_EQ(gatherer.gathering(), !c.burstsAfterQuiet.isEmpty()) << c.name;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !gatherer.gathering(); }, 1000)) << c.name;
        EXPECT_EQ(bursts.mid(before), c.burstsAfterQuiet) << c.name;
    }
}

} // namespace
