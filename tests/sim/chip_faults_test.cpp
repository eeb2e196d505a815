// The faults' pure pieces: which frames are refused, which bytes garbled, and the chip's busy
// time after speech, on the chip's own clock.

#include "sim/chip_faults.h"
#include "sim/virtual_chip.h"

#include <gtest/gtest.h>

using namespace sim;

namespace {

QList<bool> refusals(const ChipFaults& faults, int frames)
{
    FrameRefusal refusal(faults);
    QList<bool> out;
    for (int i = 0; i < frames; ++i)
        out << refusal.refuse();
    return out;
}

TEST(ChipFaults, EveryNthAndASeededShare)
{
    ChipFaults every3;
    every3.refuseEvery = 3;
    EXPECT_EQ(refusals(every3, 7), (QList<bool>{false, false, true, false, false, true, false}));

    ChipFaults share;
    share.refuseShare = 0.25;
    share.seed = 42;
    const QList<bool> first = refusals(share, 4000);
    EXPECT_EQ(refusals(share, 4000), first); // the same seed, the same frames
    const auto refused = first.count(true);
    EXPECT_GT(refused, 800);
    EXPECT_LT(refused, 1200);
    share.seed = 43;
    EXPECT_NE(refusals(share, 4000), first);
    // The share's choice does not move when every Nth is added: it only adds refusals.
    share.seed = 42;
    share.refuseEvery = 10;
    const QList<bool> both = refusals(share, 4000);
    for (qsizetype i = 0; i < both.size(); ++i)
        EXPECT_EQ(both[i], first[i] || (i + 1) % 10 == 0) << i;
}

TEST(ChipFaults, EveryNthByteOverTheWholeRunIsGarbled)
{
    ByteGarbler garbler(2);
    QByteArray a("\x41\x4F\x41", 3);
    QByteArray b("\x4F", 1);
    garbler.garble(a);
    garbler.garble(b);
    EXPECT_EQ(a, QByteArray("\x41\x15\x41", 3));
    EXPECT_EQ(b, QByteArray("\x15", 1));
}

TEST(ChipFaults, TheChipStaysBusyAfterSpeechAndReportsIdleWhenThatIsOver)
{
    VirtualChip chip;
    chip.setBusyAfterSpeechMs(1000);
    chip.powerOn(0);
    chip.takeOutput();
    chip.receive(QByteArray::fromHex("FD0003010161"), 0); // "a": 250 ms
    EXPECT_EQ(chip.takeOutput(), QByteArray("\x41"));
    chip.advance(250);
    EXPECT_EQ(chip.takeOutput(), QByteArray());
    EXPECT_EQ(chip.nextDeadlineMs(), 1250);
    chip.receive(QByteArray::fromHex("FD000121"), 600);
    EXPECT_EQ(chip.takeOutput(), QByteArray("\x41\x4E"));
    chip.advance(1250);
    EXPECT_EQ(chip.takeOutput(), QByteArray("\x4F"));
    chip.receive(QByteArray::fromHex("FD000121"), 1300);
    EXPECT_EQ(chip.takeOutput(), QByteArray("\x41\x4F"));
    // A stop in the busy time ends it at once, as it ends speech.
    chip.receive(QByteArray::fromHex("FD0003010161"), 2000);
    chip.advance(2250);
    chip.receive(QByteArray::fromHex("FD000102"), 2300);
    EXPECT_EQ(chip.takeOutput(), QByteArray("\x41\x41\x4F"));
    EXPECT_EQ(chip.state(), VirtualChip::State::Idle);
}

TEST(ChipFaults, ARefusedFrameIsAnswered45AndNotActedOn)
{
    VirtualChip chip;
    int asked = 0;
    chip.setRefusal([&](QByteArrayView) { return ++asked == 1; });
    chip.powerOn(0);
    chip.takeOutput();
    chip.receive(QByteArray::fromHex("FD0001FF") /* wake-up */, 0);
    chip.receive(QByteArray::fromHex("FD000122"), 0); // standby, taken
    chip.receive(QByteArray::fromHex("FD000121"), 0); // ignored in standby: not asked
    EXPECT_EQ(chip.takeOutput(), QByteArray("\x45\x41"));
    EXPECT_EQ(chip.state(), VirtualChip::State::Standby);
    EXPECT_EQ(asked, 2);
}

} // namespace
