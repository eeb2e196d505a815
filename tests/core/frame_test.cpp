/*
 * Checks the bytes of outgoing frames and the texts for reply codes. A frame is FD, a two-byte
 * length with the high byte first, the command and its data; the length leaves out the first three
 * bytes. Expected values are written out in full, so a change in the builders cannot shift both
 * sides of a comparison.
 */
#include "core/frame.h"
#include "core/reply_codes.h"

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

struct FrameCase {
    const char* name;
    QByteArray frame;
    const char* expected;
};

// For 你好 the length is 6: command, encoding byte and four text bytes. The cache play byte holds
// the times in its high half and the encoding in its low half, so 15 and 4 give F4.
TEST(Frame, BuildsEveryKindOfFrameTheConsoleSends)
{
    const FrameCase cases[] = {
        {"stop", frame::control(frame::Command::Stop), "FD000102"},
        {"wake-up", frame::control(frame::Command::WakeUp), "FD0001FF"},
        {"version query", frame::control(frame::Command::VersionQuery), "FD000158"},
        {"standby", frame::control(frame::Command::Standby), "FD000122"},
        {"你好 in GBK", frame::synthesis(1, hex("C4E3BAC3")),
         "FD0006010"
         "1C4E3BAC3"},
        {"volume [v5]", frame::synthesis(1, "[v5]"), "FD000601015B76355D"},
        {"cache play once, GBK",
         frame::build(frame::Command::CachePlay, QByteArray(1, char(frame::cachePlayByte(1, 1)))),
         "FD00023211"},
        {"cache play 15 times, UTF-16 BE",
         frame::build(frame::Command::CachePlay, QByteArray(1, char(frame::cachePlayByte(15, 4)))),
         "FD000232F4"},
    };
    for (const FrameCase& c : cases)
        EXPECT_EQ(c.frame.toHex().toUpper(), QByteArray(c.expected)) << c.name;
}

TEST(Frame, LengthFieldOfTheLargestFrames)
{
    // 4091 text bytes on the serial port, 512 on the bridge.
    const QByteArray serial = frame::synthesis(1, QByteArray(frame::kSerialMaxTextBytes, 'a'));
    EXPECT_EQ(serial.size(), 4096);
    EXPECT_EQ(serial.mid(1, 2).toHex().toUpper(), "0FFD");
    EXPECT_EQ(frame::lengthField(serial), 0x0FFD);
    const QByteArray bridge = frame::synthesis(1, QByteArray(frame::kBridgeMaxTextBytes, 'a'));
    EXPECT_EQ(bridge.size(), 517);
    EXPECT_EQ(bridge.mid(1, 2).toHex().toUpper(), "0202");

    QByteArray buffer(4096, '\0');
    // Takes the size of the whole frame, not of the text: 4096 less 3 is 4093, or 0FFD.
    frame::writeHeader(buffer, 4096, 0x01);
    EXPECT_EQ(buffer.left(4).toHex().toUpper(), "FD0FFD01");
}

// A code without a text gives a result that tests false. 53 has a text on the serial port but none
// on the bridge.
TEST(ReplyCodes, SerialAndBridgeTexts)
{
    EXPECT_EQ(reply::serialText(0x41), QStringLiteral("41  接收成功"));
    EXPECT_EQ(reply::serialText(0x4F), QStringLiteral("4F  芯片空闲"));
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
