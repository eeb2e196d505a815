// The one path of every frame: last index, record, dispatch.

#include "bridge/bridge_link.h"
#include "core/frame_sender.h"
#include "core/work_log.h"
#include "support/fake_serial_link.h"
#include "support/hex_text.h"
#include "support/memory_views.h"
#include "support/no_hid_backend.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using core::FrameSender;

// Sends frames through a FrameSender joined to a work log, a fake serial link and a bridge with no
// board, then compares what each of them received. The log text and the recorded signal show the
// record; link writes or a bridge line show the dispatch. Each case builds a fresh Sender, so its
// counts start at zero. Members are declared in dependency order: the log needs the box and the
// folder, and the sender needs the log, link and bridge.
struct Sender {
    Sender()
    {
        link.devices.insert(QStringLiteral("/dev/com1"));
        // The lambda keeps a pointer to this Sender, so the object has to stay where it was built.
        QObject::connect(&bridge, &bridge::BridgeLink::logLine, &bridge,
                         [this](const QString& line) { bridgeLines << line; });
        QObject::connect(&sender, &FrameSender::recorded, &sender, [this] { ++recorded; });
    }

    QTemporaryDir dir;
    view::MemoryLogBox box;
    core::WorkLog log{box, dir.path(), dir.path()};
    testing_support::FakeSerialLink link;
    testing_support::NoHidBackend hid;
    bridge::BridgeLink bridge{hid};
    FrameSender sender{log, link, bridge};
    QStringList bridgeLines;
    int recorded = 0;
};

QString record(int count, const char* bytes)
{
    // The count is passed apart from the bytes, so a wrong length in the log cannot hide.
    // record(2, "FD 00") expects 字节数 2 and then the bytes with a space before the line end.
    return QStringLiteral("发出一帧，字节数 %1\r\n----> %2 \r\n").arg(count).arg(QLatin1String(bytes));
}

TEST(FrameSender, RecordsOnceAndWritesToTheLinkOfTheTransport)
{
    struct Case {
        const char* name;
        FrameSender::Transport transport;
        bool portOpen;
        int serialWrites;
        bool toBridge;
    };
    const Case cases[] = {
        {"serial, port open", FrameSender::Transport::Serial, true, 1, false},
        {"serial, port closed: recorded, written nowhere", FrameSender::Transport::Serial, false, 0, false},
        {"bridge, even with the port open", FrameSender::Transport::Bridge, true, 0, true},
    };
    for (const Case& c : cases) {
        Sender s;
        if (c.portOpen)
            s.link.open(QStringLiteral("/dev/com1"), 9600, nullptr, nullptr);
        s.sender.setTransport(c.transport);
        s.sender.send(support::fromHex("FD 00 01 02"));
        // The last index is the frame's length less one: four bytes give 3. It is set even when
        // the port is closed.
        EXPECT_EQ(s.sender.lastIndex(), 3) << c.name;
        EXPECT_EQ(s.log.text(), record(4, "FD 00 01 02")) << c.name;
        EXPECT_EQ(s.recorded, 1) << c.name;
        EXPECT_EQ(s.link.writes.size(), c.serialWrites) << c.name;
        // Without a board the bridge says so: proof that the frame went its way.
        EXPECT_EQ(s.bridgeLines.contains(QStringLiteral("操作失败请先联接")), c.toBridge) << c.name;
    }
}

TEST(FrameSender, LongFramesGoInTwoPiecesOnlyWhenAsked)
{
    QByteArray frame(3005, 'a');
    frame[0] = char(0xFD);
    for (const auto pieces : {FrameSender::Pieces::Split, FrameSender::Pieces::Whole}) {
        Sender s;
        s.link.open(QStringLiteral("/dev/com1"), 9600, nullptr, nullptr);
        s.sender.send(frame, pieces);
        EXPECT_EQ(s.recorded, 1);
        EXPECT_TRUE(s.log.text().startsWith(QStringLiteral("发出一帧，字节数 3005\r\n")));
        // Sizes are compared in order: 3005 bytes split into 2000 and then 1005, or go out as one
        // write of 3005.
        QList<qsizetype> sizes;
        for (const QByteArray& w : s.link.writes)
            sizes << w.size();
        const QList<qsizetype> expected =
            pieces == FrameSender::Pieces::Split ? QList<qsizetype>{2000, 1005} : QList<qsizetype>{3005};
        EXPECT_EQ(sizes, expected);
        // The joined writes must equal the frame, so no byte is lost, doubled or swapped at the
        // cut.
        EXPECT_EQ(s.link.written(), frame);
    }
    // At 2000 bytes a frame is one piece.
    Sender s;
    s.link.open(QStringLiteral("/dev/com1"), 9600, nullptr, nullptr);
    // The boundary itself: cutting already at 2000 would add a second, empty write.
    s.sender.send(QByteArray(2000, 'a'), FrameSender::Pieces::Split);
    EXPECT_EQ(s.link.writes.size(), 1);
}

TEST(FrameSender, RecordAndDispatchAlone)
{
    Sender s;
    s.link.open(QStringLiteral("/dev/com1"), 9600, nullptr, nullptr);
    // record takes its length from the last index, not from the array: index 1 covers bytes 0 and
    // 1, so two of the four are logged.
    s.sender.setLastIndex(1);
    s.sender.record(support::fromHex("FD 00 01 02"));
    EXPECT_EQ(s.log.text(), record(2, "FD 00"));
    EXPECT_TRUE(s.link.writes.isEmpty());
    // dispatch sends all four bytes although only two were recorded, and emits no recorded signal,
    // so the count stays at 1.
    s.sender.dispatch(support::fromHex("FD 00 01 02"));
    EXPECT_EQ(s.link.writes, QList<QByteArray>{support::fromHex("FD 00 01 02")});
    EXPECT_EQ(s.recorded, 1);
}

} // namespace
