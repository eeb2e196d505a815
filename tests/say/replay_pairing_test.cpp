// Replay's pieces on their own: which recorded reply answers which frame, and how a frame and
// its replies are named in what tqx-say prints.

#include "say/replay_pairing.h"
#include "say/replay_report.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using core::LoggedFrame;
using core::LoggedReply;

namespace {

// Recorded and expected lists are built from the same constants, so in the pairing cases they
// differ only in where a reply is placed.
const LoggedReply kAccepted{0x41, QStringLiteral("接收成功")};
const LoggedReply kRefused{0x45, QStringLiteral("接收失败")};
const LoggedReply kPlaying{0x4E, QStringLiteral("芯片正在播音")};
const LoggedReply kIdle{0x4F, QStringLiteral("芯片空闲")};
const LoggedReply kAwake{0x4A, QStringLiteral("初始化成功回传")};

// Every frame gets block 1 and leaves the record number at its default, which the report tests
// below expect to print as 0.
LoggedFrame frame(const char* hex, QList<LoggedReply> replies)
{
    LoggedFrame f;
    f.block = 1;
    f.bytes = QByteArray::fromHex(hex);
    f.replies = std::move(replies);
    return f;
}

TEST(ReplayPairing, RecordedRepliesGoToTheFramesTheyAnswer)
{
    // The replies in frames are grouped as they were logged. paired regroups them by the frame
    // they answer; owners keeps the logged grouping and gives, for each reply, the index of the
    // frame that it answers.
    struct Case {
        const char* name;
        QList<LoggedFrame> frames;
        QList<QList<LoggedReply>> paired;
        QList<QList<qsizetype>> owners;
    };
    // In the second case the 4F logged under the query belongs to frame 0, whose text was accepted
    // but not yet ended, so the query's owners are 1, 1, 0. In the last case frame 0 was refused
    // with 45 and waits for no end, so the 4F stays with the query.
    const Case cases[] = {
        {"one after the other",
         {frame("FD00060101C4E3BAC3", {kAccepted, kIdle}), frame("FD000102", {kAccepted, kIdle})},
         {{kAccepted, kIdle}, {kAccepted, kIdle}},
         {{0, 0}, {1, 1}}},
        {"a status query while the text speaks: the 4F after it ends the text",
         {frame("FD00060101C4E3BAC3", {kAccepted}), frame("FD000121", {kAccepted, kPlaying, kIdle})},
         {{kAccepted, kIdle}, {kAccepted, kPlaying}},
         {{0}, {1, 1, 0}}},
        {"a frame with no reply recorded (standby) does not take the next one's",
         {frame("FD000122", {kAccepted}), frame("FD00060101C4E3BAC3", {}),
          frame("FD0001FF", {kAccepted, kAwake})},
         {{kAccepted}, {}, {kAccepted, kAwake}},
         {{0}, {}, {2, 2}}},
        {"a refused text speaks nothing",
         {frame("FD00060101C4E3BAC3", {kRefused}), frame("FD000121", {kAccepted, kIdle})},
         {{kRefused}, {kAccepted, kIdle}},
         {{0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        QList<const LoggedFrame*> frames;
        // Bound by reference because the addresses are kept: they must point into c.frames, not at
        // a copy that dies with each round.
        for (const LoggedFrame& f : c.frames)
            frames << &f;
        const say::RecordedPairing p = say::pairRecorded(frames);
        EXPECT_EQ(p.replies, c.paired) << c.name;
        EXPECT_EQ(p.owners, c.owners) << c.name;
    }
}

TEST(ReplayReport, FramesAreNamedByTheirTextOrCommand)
{
    struct Case {
        const char* frame;
        QString label;
    };
    // The byte after command 01 selects the decoding, so four different byte sequences give the
    // same two characters. CR and LF become one space each, and a text of 16 characters is cut to
    // 12 plus an ellipsis. After command 31 the 02 is shown as a number and the text is still read
    // as GBK. Bytes that do not start with FD are shown as hex.
    const Case cases[] = {
        {"FD00060101C4E3BAC3", QStringLiteral("你好")},
        {"FD00060103604F7D59", QStringLiteral("你好")},
        {"FD000601044F60597D", QStringLiteral("你好")},
        {"FD00060102A741A66E", QStringLiteral("你好")},
        {"FD00060101410D0A42", QStringLiteral("A  B")},
        {"FD0012010141424344454647484950515253545556", QStringLiteral("ABCDEFGHIPQR…")},
        {"FD000102", QStringLiteral("停止")},
        {"FD000158", QStringLiteral("内部版本查询")},
        {"FD00063102C4E3BAC3", QStringLiteral("缓存存储 2：你好")},
        {"0102", QStringLiteral("01 02")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(say::frameLabel(QByteArray::fromHex(c.frame)), c.label) << c.frame;
}

TEST(ReplayReport, DifferencesAndJson)
{
    const LoggedFrame f = frame("FD000121", {kAccepted, kIdle});
    // The outcome keeps a pointer to f, so f has to outlive it.
    say::ReplayedFrame outcome{&f, {kAccepted, kIdle}, {kRefused}, false, 5.25};
    EXPECT_EQ(say::differenceLine(outcome),
              QStringLiteral("differs: block 1, record 0 (查询): recorded 41 4F, got 45"));
    // Only the 41 has come and the recorded 4F is missing: this counts as unanswered, not as
    // different, although the same flag is still false.
    outcome.got = {kAccepted};
    EXPECT_TRUE(outcome.unanswered());
    EXPECT_TRUE(say::differenceLine(outcome).startsWith(QStringLiteral("unanswered:")));

    // A version reply appears in the JSON as the text after the colon, not as its code.
    const LoggedReply version{0x53, QStringLiteral("软件版本号：SV1.0")};
    const say::ReplayedFrame same{&f, {version}, {version}, true, 2.5};
    EXPECT_EQ(say::frameJson(same),
              QStringLiteral("{\"block\":1,\"record\":0,\"sent\":\"FD 00 01 21\",\"expected\":"
                             "[\"SV1.0\"],\"got\":[\"SV1.0\"],\"same\":true,\"ms\":2.500}\n"));
    const say::ReplayedFrame none{&f, {}, {}, std::nullopt, -1};
    // Parsed back because a missing key would read as undefined, for which isNull() is false; both
    // keys must be there with the value null. A time of -1 stands for none.
    const QJsonObject o = QJsonDocument::fromJson(say::frameJson(none).toUtf8()).object();
    EXPECT_TRUE(o.value("same").isNull());
    EXPECT_TRUE(o.value("ms").isNull());

    say::ReplaySummary s;
    s.count(same);
    s.count(none);
    s.count(outcome);
    EXPECT_EQ(s.frames, 3);
    EXPECT_FALSE(s.allSame());
    // Each frame lands in one count: same in "same", none in "not_compared", and outcome in
    // "unanswered" but not also in "differ", so the four add up to 3.
    EXPECT_EQ(say::summaryJson(s), QStringLiteral("{\"summary\":{\"frames\":3,\"same\":1,\"differ\":0,"
                                                  "\"unanswered\":1,\"not_compared\":1,\"skipped\":0}}\n"));
    EXPECT_EQ(say::summaryLine(s),
              QStringLiteral("replayed 3 frames: 1 as recorded, 0 different, 1 unanswered, "
                             "1 not compared; 0 records skipped"));
    s.skipped = 1;
    EXPECT_TRUE(say::summaryLine(s).endsWith(QStringLiteral("; 1 record skipped")))
        << "one record, not records";
}

} // namespace
