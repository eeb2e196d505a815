/*
 * Pins the exact bytes of the frames the console sends and the texts shown for reply codes. Frames
 * are compared as spaced hex, so a failure can be read byte by byte. Each starts with FD and a
 * two-byte length, high byte first, that counts only what follows it, so a whole frame is three
 * bytes longer than its length field says.
 */
#include "protocol/frame.h"
#include "protocol/reply_codes.h"
#include "support/hex_text.h"

#include <gtest/gtest.h>

namespace {

struct FrameCase {
    const char* name;
    QByteArray frame;
    const char* expected;
};

TEST(Frame, BuildsEveryKindOfFrameTheConsoleSends)
{
    // The cache play byte holds the repeat count in its high four bits and the encoding in its low
    // four: 15 times with encoding 4 gives F4.
    const FrameCase cases[] = {
        {"stop", frame::control(frame::Command::Stop), "FD 00 01 02"},
        {"wake-up", frame::control(frame::Command::WakeUp), "FD 00 01 FF"},
        {"version query", frame::control(frame::Command::VersionQuery), "FD 00 01 58"},
        {"standby", frame::control(frame::Command::Standby), "FD 00 01 22"},
        {"你好 in GBK", frame::synthesis(1, support::fromHex("C4 E3 BA C3")), "FD 00 06 01 01 C4 E3 BA C3"},
        {"volume [v5]", frame::synthesis(1, "[v5]"), "FD 00 06 01 01 5B 76 35 5D"},
        {"cache play once, GBK",
         frame::build(frame::Command::CachePlay, QByteArray(1, char(frame::cachePlayByte(1, 1)))),
         "FD 00 02 32 11"},
        {"cache play 15 times, UTF-16 BE",
         frame::build(frame::Command::CachePlay, QByteArray(1, char(frame::cachePlayByte(15, 4)))),
         "FD 00 02 32 F4"},
    };
    for (const FrameCase& c : cases)
        EXPECT_EQ(support::hex(c.frame), c.expected) << c.name;
}

TEST(Frame, LengthFieldOfTheLargestFrames)
{
    // 4091 text bytes on the serial port, 512 on the bridge.
    const QByteArray serial = frame::synthesis(1, QByteArray(frame::kSerialMaxTextBytes, 'a'));
    // 4091 text bytes plus command and parameter are 4093, hex 0FFD; FD and the length field make
    // it 4096. On the bridge 512 + 2 is 514, hex 0202.
    EXPECT_EQ(serial.size(), 4096);
    EXPECT_EQ(support::hex(serial.first(3)), "FD 0F FD");
    EXPECT_EQ(frame::lengthField(serial), 0x0FFD);
    const QByteArray bridge = frame::synthesis(1, QByteArray(frame::kBridgeMaxTextBytes, 'a'));
    EXPECT_EQ(bridge.size(), 517);
    EXPECT_EQ(support::hex(bridge.first(3)), "FD 02 02");

    QByteArray buffer(4096, '\0');
    // The size passed is that of the whole frame; the header gets 4096 - 3.
    frame::writeHeader(buffer, 4096, frame::Command::Synthesis);
    EXPECT_EQ(support::hex(buffer.first(4)), "FD 0F FD 01");
}

TEST(ReplyCodes, SerialAndBridgeTexts)
{
    EXPECT_EQ(reply::serialText(0x41), QStringLiteral("41  接收成功"));
    EXPECT_EQ(reply::serialText(0x4F), QStringLiteral("4F  芯片空闲"));
    // Code 53 is shown as 58, while 41 and 4F show their own value.
    EXPECT_EQ(reply::serialText(0x53), QStringLiteral("58  软件版本号"));
    EXPECT_FALSE(reply::serialText(0x5E));
    EXPECT_FALSE(reply::serialText(0xAA));
    EXPECT_FALSE(reply::serialText(0x00));
    EXPECT_EQ(reply::bridgeLine(0xAC), QStringLiteral("<-0xAC接收成功，芯片原状态播音"));
    EXPECT_EQ(reply::bridgeLine(0xAD), QStringLiteral("<-硬件查询，2740处于播音状态"));
    EXPECT_EQ(reply::bridgeLine(0x45), QStringLiteral("<-0x45  接收失败"));
    EXPECT_FALSE(reply::bridgeLine(0x5E));
    EXPECT_FALSE(reply::bridgeLine(0x53));
    EXPECT_FALSE(reply::bridgeLine(0x00));
}

} // namespace
