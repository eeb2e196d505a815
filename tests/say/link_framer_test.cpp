// Frames found in a tapped board's line: after garbage, a cut frame, a start in the middle of a
// frame (a 0xFD in its text taken for a head), and the chip's replies read byte by byte.

#include "say/link_framer.h"

#include <gtest/gtest.h>

using namespace say;

namespace {

using Skip = LinkFramer::Skip;

// One framer event in a form that can be compared and printed, so a case's whole expected sequence
// is checked with a single EXPECT_EQ.
struct Told {
    bool frame;
    QByteArray bytes;
    Skip skip;
    // Compares skip for frames as well, so both sides must put the same filler value there; told()
    // and frame() both use Garbage.
    bool operator==(const Told&) const = default;
};

// GoogleTest picks this up to print a mismatch as hex instead of raw object bytes.
std::ostream& operator<<(std::ostream& os, const Told& t)
{
    return os << (t.frame ? "frame " : "skipped ") << t.bytes.toHex(' ').toStdString() << " " << int(t.skip);
}

// Takes the events out of the framer, so a second call returns just what was found since the
// first.
QList<Told> told(LinkFramer& framer)
{
    QList<Told> out;
    for (const LinkFramer::Event& e : framer.take())
        out << Told{e.frame, e.bytes, e.frame ? Skip::Garbage : e.skip};
    return out;
}

Told frame(const char* hex)
{
    return {true, QByteArray::fromHex(hex), Skip::Garbage};
}
Told skipped(const char* hex, Skip why)
{
    return {false, QByteArray::fromHex(hex), why};
}

TEST(LinkFramer, FindsTheFramesAndTellsEveryByteSkipped)
{
    struct Case {
        const char* name;
        const char* line; // hex, all at once, then the line ends
        QList<Told> expected;
    };
    // The two bytes after FD are the length, high byte first, of what follows: FD 00 06 announces
    // six bytes. In the false start, FD 00 05 is followed by 77 33 44 55 66, and the byte after
    // those is 01 rather than a head, so the skip runs on to the next FD.
    const Case cases[] = {
        {"two frames", "FD000121FD00060101C4E3BAC3", {frame("FD000121"), frame("FD00060101C4E3BAC3")}},
        {"garbage before", "0102FD000121", {skipped("0102", Skip::Garbage), frame("FD000121")}},
        {"a length of 0 is no frame",
         "FD0000FD000102",
         {skipped("FD0000", Skip::FalseStart), frame("FD000102")}},
        {"a start inside a text: the 0xFD there began no frame",
         "C4FD0005773344556601FD000121",
         {skipped("C4", Skip::Garbage), skipped("FD0005773344556601", Skip::FalseStart), frame("FD000121")}},
        {"an unknown command followed by a head counts",
         "FD00027733FD000121",
         {frame("FD00027733"), frame("FD000121")}},
        {"a frame cut at the end of the line",
         "FD000121FD001001",
         {frame("FD000121"), skipped("FD001001", Skip::CutFrame)}},
    };
    for (const Case& c : cases) {
        LinkFramer framer;
        framer.add(QByteArray::fromHex(c.line), 0);
        // Ends the line; without it the last case would still be waiting, as FD 00 10 announces
        // sixteen bytes and one has come.
        framer.finish(0);
        EXPECT_EQ(told(framer), c.expected) << c.name;
    }
}

TEST(LinkFramer, AFrameWhoseBytesStopIsCutAndTheNextOneFound)
{
    LinkFramer framer;
    framer.add(QByteArray::fromHex("FD00060101C4"), 0);
    framer.add(QByteArray::fromHex("E3"), 90'000); // a pause within the bound
    EXPECT_TRUE(told(framer).isEmpty());
    // The wait counts from the last byte received, not from the head, and a pause of exactly
    // kStallUs is still allowed, hence the + 1.
    EXPECT_EQ(framer.nextDeadline(), 90'000 + LinkFramer::kStallUs + 1);
    framer.advance(90'000 + LinkFramer::kStallUs + 1);
    EXPECT_EQ(told(framer), (QList<Told>{skipped("FD00060101C4E3", Skip::CutFrame)}));
    framer.add(QByteArray::fromHex("FD000102"), 300'000);
    EXPECT_EQ(told(framer), (QList<Told>{frame("FD000102")}));
    // With no frame begun there is nothing to time out.
    EXPECT_FALSE(framer.nextDeadline());
}

TEST(ReplyReader, CodesTheVersionTextAndBytesThatAreNoReply)
{
    ReplyReader reader;
    reader.add(QByteArray::fromHex("414F"), 0);
    reader.add(QByteArrayLiteral("SV1.0"), 10);
    reader.add(QByteArray::fromHex("00F880"), 20'000); // the version ends at a byte that is no text
    reader.add(QByteArray::fromHex("45"), 30'000);
    QList<QPair<QByteArray, bool>> got;
    for (const ReplyReader::Event& e : reader.take())
        got << qMakePair(e.bytes, e.reply);
    // Text is gathered into one reply, while 41 and 4F are each their own. The bytes with 00 in
    // front need fromHex, since a literal would end at the zero.
    const QList<QPair<QByteArray, bool>> expected{{"\x41", true},
                                                  {"\x4F", true},
                                                  {"SV1.0", true},
                                                  {QByteArray::fromHex("00F880"), false},
                                                  {"\x45", true}};
    EXPECT_EQ(got, expected);
}

} // namespace
