// The session's figures add up: every frame is accepted, refused or unanswered once.

#include "session/session_summary.h"

#include <gtest/gtest.h>

namespace {

using session::Micros;

// Builds small sessions in a SessionRecord, passes them to summarize() and compares the resulting
// Summary and its JSON and one-line texts with figures worked out by hand. Times are plain
// microseconds, while the summary reports milliseconds and, in the line, seconds of speech. The
// last test adds a time scale, under which a figure exists both in chip time and in wall time.
TEST(SessionSummary, AddsUp)
{
    session::SessionRecord record;
    const QByteArray synthesis = QByteArray::fromHex("FD00060101C4E3BAC3");
    // Accepted after 10, 30 and 20 ms, spoken 1 s and 2 s; one refused, one unanswered, one
    // still waiting at the end.
    record.sent(synthesis, 0, 0, 1000);
    // 11'000 - 1000 gives 10 ms of acceptance. The later ones give 30 and 20, so the median
    // depends on sorting and not on order of arrival.
    record.replied(0x41, 11'000);
    record.replied(0x4F, 1'011'000);
    record.sent(synthesis, 2'000'000, 0, 2'001'000);
    record.replied(0x41, 2'031'000);
    record.replied(0x4F, 4'031'000);
    record.sent(synthesis, 5'000'000, 0, 5'001'000);
    record.replied(0x45, 5'002'000);
    record.sent(QByteArray::fromHex("FD000102"), 6'000'000, 0, 6'001'000);
    // A stop counts among the accepted frames and their times but adds nothing to the speech.
    record.replied(0x41, 6'021'000);
    record.sent(synthesis, 7'000'000, 0, 7'001'000);
    // Well past the fifth frame's deadline of 8'001'000; the sixth is sent afterwards and never
    // expires.
    record.expire(9'000'000);
    record.sent(synthesis, 9'500'000, 0, 9'501'000);

    const session::Summary s = session::summarize(record);
    EXPECT_EQ(s.frames, 6);
    EXPECT_EQ(s.accepted, 3);
    EXPECT_EQ(s.refused, 1);
    // The expired frame and the one still waiting. Counting the latter here is what makes the
    // three figures add up to all frames.
    EXPECT_EQ(s.unanswered, 2);
    EXPECT_EQ(s.frames, s.accepted + s.refused + s.unanswered);
    EXPECT_EQ(s.acceptMsMedian, 20.0);
    EXPECT_EQ(s.acceptMsMax, 30.0);
    EXPECT_EQ(s.spokenMsTotal, 3000.0);
    EXPECT_EQ(session::summaryJson(s),
              QStringLiteral("{\"frames\":6,\"accepted\":3,\"refused\":1,\"unanswered\":2,"
                             "\"accept_ms_median\":20.0,\"accept_ms_max\":30.0,\"spoken_ms_total\":3000.0}"));
    EXPECT_EQ(session::summaryLine(s),
              QStringLiteral("6 frames: 3 accepted, 1 refused, 2 unanswered; acceptance "
                             "median 20.0 ms, longest 30.0 ms; spoken 3.00 s"));
}

// With no acceptance there is no median or maximum, so JSON has null, while a sum of no speech is
// a true 0.0. For an even count the two middle values are averaged: 10 and 15 give 12.5.
TEST(SessionSummary, EmptyAndEvenMedian)
{
    session::SessionRecord record;
    EXPECT_EQ(session::summaryJson(session::summarize(record)),
              QStringLiteral("{\"frames\":0,\"accepted\":0,\"refused\":0,\"unanswered\":0,"
                             "\"accept_ms_median\":null,\"accept_ms_max\":null,\"spoken_ms_total\":0.0}"));
    const QByteArray stop = QByteArray::fromHex("FD000102");
    record.sent(stop, 0, 0, 0);
    record.replied(0x41, 10'000);
    record.sent(stop, 100'000, 0, 100'000);
    record.replied(0x41, 115'000);
    EXPECT_EQ(session::summarize(record).acceptMsMedian, 12.5);
}

TEST(SessionSummary, AtAnotherTimeScaleChipTimeAndWallTimeAreBothNamed)
{
    // A virtual chip at 100 times real time: 10 s of speech pass in 0.1 s of the wall's, and
    // 33 bytes at 9600 baud (34.4 ms on a real line) are taken in 0.34 ms.
    session::SessionRecord record;
    record.setTimeScale(100);
    // 001E is 30: the command, the byte after it and 28 letters. Three bytes come before them,
    // hence 33.
    const QByteArray synthesis = QByteArray::fromHex("FD001E0101") + QByteArray(28, 'a');
    EXPECT_EQ(synthesis.size(), 33);
    record.sentOnLine(synthesis, 0, 0, 9600);
    // 34'375 / 100 leaves 343 µs, so the 41 at 505 comes 162 µs later: 0.2 ms when rounded, and
    // 16.2 ms in chip time.
    EXPECT_EQ(record.frame(0).wireEnd, session::lineMicros(33, 9600) / 100);
    record.replied(0x41, 505); // 162 µs after the wire end
    record.replied(0x4F, 100'505);
    const session::Summary s = session::summarize(record);
    EXPECT_EQ(s.timeScale, 100.0);
    EXPECT_EQ(
        session::summaryLine(s).toStdString(),
        QStringLiteral("1 frame: 1 accepted, 0 refused, 0 unanswered; in chip time (--time-scale 100) "
                       "acceptance median 16.2 ms, longest 16.2 ms, spoken 10.00 s; in wall time acceptance "
                       "median 0.2 ms, longest 0.2 ms, spoken 0.10 s")
            .toStdString());
    // The usual keys stay in wall time at any scale; chip time comes under keys of its own, which
    // the unscaled summaries above do not have.
    EXPECT_EQ(session::summaryJson(s).toStdString(),
              QStringLiteral("{\"frames\":1,\"accepted\":1,\"refused\":0,\"unanswered\":0,"
                             "\"accept_ms_median\":0.2,\"accept_ms_max\":0.2,\"spoken_ms_total\":100.0,"
                             "\"time_scale\":100,\"chip_accept_ms_median\":16.2,\"chip_accept_ms_max\":16.2,"
                             "\"chip_spoken_ms_total\":10000.0}")
                  .toStdString());
    // With no frame accepted, the speech alone.
    session::SessionRecord none;
    none.setTimeScale(0.5);
    EXPECT_EQ(session::summaryLine(session::summarize(none)),
              QStringLiteral("0 frames: 0 accepted, 0 refused, 0 unanswered; spoken 0.00 s in chip time "
                             "(--time-scale 0.5), 0.00 s in wall time"));
}

} // namespace
