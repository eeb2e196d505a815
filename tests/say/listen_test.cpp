// tqx-say --listen on a tapped link: a board written in the test sends frames (with garbage and
// a cut frame) to the virtual chip (tqx-chip-sim --device on a pseudo terminal), and copies each
// direction onto a pseudo terminal of its own, as the two RX lines of a tap; the listener reads
// both, writes nothing to either, and its --log replays as recorded on the virtual chip.

#include "log/recorded_session.h"
#include "support/process_signal.h"
#include "support/pty_pair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <termios.h>

using testing_support::PtyPair;

namespace {

constexpr int kBoundMs = 20000;

QList<QJsonObject> jsonLines(const QByteArray& out)
{
    QList<QJsonObject> lines;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    }
    return lines;
}

// The board: what it sends goes to the chip and to the tap of its TX; what the chip answers
// comes back to it and to the tap of the chip's TX.
struct Board {
    PtyPair chip;    // tqx-chip-sim --device plays the chip on it
    PtyPair boardTx; // the listener's first device
    PtyPair chipTx;  // the listener's second device

    void send(const QByteArray& bytes)
    {
        chip.write(bytes);
        boardTx.write(bytes);
    }
    // The chip's next `count` bytes, passed on to the tap.
    QByteArray answer(int count)
    {
        const QByteArray got = chip.readExactly(count, kBoundMs);
        chipTx.write(got);
        return got;
    }
};

// The process is stopped (SIGSTOP has taken effect): its state in /proc is T.
bool stopped(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')'); // the name may hold spaces
    return end >= 0 && line.mid(end + 2, 1) == "T";
}

bool opened(PtyPair& pty)
{
    return QTest::qWaitFor([&] { return pty.speed() == B115200; }, kBoundMs);
}

TEST(SayListen, DecodesBothSidesWritesNothingAndItsLogReplaysAsRecorded)
{
    Board board;
    ASSERT_TRUE(board.chip.ok() && board.boardTx.ok() && board.chipTx.ok());
    QProcess sim;
    sim.start(QStringLiteral(TQX_CHIP_SIM_BIN), {"--device", board.chip.path(), "--baud", "115200"});
    ASSERT_TRUE(opened(board.chip));
    ASSERT_EQ(board.chip.readExactly(1, kBoundMs), QByteArray("\x4A"));

    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("LOG.txt"));
    QProcess listen;
    listen.start(QStringLiteral(TQX_SAY_PATH),
                 {"--listen", board.boardTx.path(), "--listen-replies", board.chipTx.path(), "--baud",
                  "115200", "--json", "--log", log});
    ASSERT_TRUE(opened(board.boardTx));
    ASSERT_TRUE(opened(board.chipTx));

    const QByteArray hello = QByteArray::fromHex("FD00060101C4E3BAC3"); // 你好
    const QByteArray status = QByteArray::fromHex("FD000121");
    board.send(QByteArray::fromHex("0102")); // garbage
    board.send(hello.first(4));              // a frame in two pieces
    QTest::qWait(20);
    board.send(hello.sliced(4));
    EXPECT_EQ(board.answer(1), QByteArray("\x41"));
    EXPECT_EQ(board.answer(1), QByteArray("\x4F"));         // spoken
    board.boardTx.write(QByteArray::fromHex("FD000A0101")); // a frame cut short, on the tap only
    QTest::qWait(250);
    board.send(status);
    EXPECT_EQ(board.answer(2), QByteArray("\x41\x4F"));
    board.chipTx.write(QByteArray::fromHex("00F8")); // bytes no reply is

    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += listen.readAllStandardOutput();
            return out.count("\"reply\"") >= 4 && out.contains("undecodable");
        },
        kBoundMs))
        << out.constData();
    testing_support::signalProcess(listen, SIGINT);
    ASSERT_TRUE(listen.waitForFinished(kBoundMs));
    EXPECT_EQ(listen.exitCode(), 0) << listen.readAllStandardError().constData();
    out += listen.readAllStandardOutput();

    // Not a byte went to either line.
    EXPECT_TRUE(board.boardTx.drain().isEmpty());
    EXPECT_TRUE(board.chipTx.drain().isEmpty());

    QStringList frames, skipped, replies;
    QJsonObject summary, listened;
    for (const QJsonObject& o : jsonLines(out)) {
        if (o.contains("frame") && o.contains("bytes"))
            frames << o.value("bytes").toString() + " " + o.value("text").toString();
        if (o.contains("skipped"))
            skipped << o.value("skipped").toString() + " " + o.value("why").toString();
        if (o.contains("reply"))
            replies << o.value("reply").toString() + ">" + QString::number(o.value("frame").toInt());
        if (o.contains("summary"))
            summary = o.value("summary").toObject();
        if (o.contains("listened"))
            listened = o.value("listened").toObject();
    }
    EXPECT_EQ(frames, (QStringList{"FD 00 06 01 01 C4 E3 BA C3 你好", "FD 00 01 21 "}));
    EXPECT_EQ(skipped, (QStringList{"01 02 garbage", "FD 00 0A 01 01 cut frame"}));
    EXPECT_EQ(replies, (QStringList{"41>1", "4F>1", "41>2", "4F>2"}));
    EXPECT_EQ(summary.value("frames").toInt(), 2);
    EXPECT_EQ(summary.value("accepted").toInt(), 2);
    EXPECT_EQ(listened.value("cutFrames").toInt(), 1);
    EXPECT_EQ(listened.value("undecodableBytes").toInt(), 2);

    // The log reads back as the session listened to, as the timeline's 打开记录… shows it.
    QString error;
    const std::optional<core::RecordedSession> read = core::readRecordedSession(log, 0, &error);
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_EQ(read->record.size(), 2);
    EXPECT_EQ(read->record.frame(0).verdict, session::Verdict::Accepted);
    EXPECT_EQ(read->record.frame(0).label, QStringLiteral("你好"));
    EXPECT_EQ(read->record.frame(0).end->code, 0x4F);
    EXPECT_EQ(read->record.frame(1).verdict, session::Verdict::Accepted);
    EXPECT_FALSE(read->untimed);

    // The log, sent again to the virtual chip, is answered as it was recorded.
    QProcess replay;
    replay.start(QStringLiteral(TQX_SAY_PATH),
                 {"--emulator", "--mute", "--time-scale", "100", "--replay", log});
    ASSERT_TRUE(replay.waitForFinished(kBoundMs));
    EXPECT_EQ(replay.exitCode(), 0) << replay.readAllStandardOutput().constData()
                                    << replay.readAllStandardError().constData();
    sim.terminate();
    sim.waitForFinished(kBoundMs);
}

TEST(SayListen, ADeviceThatGoesAwayEndsWithThreeAfterTheSummary)
{
    PtyPair tap;
    ASSERT_TRUE(tap.ok());
    QProcess listen;
    listen.start(QStringLiteral(TQX_SAY_PATH), {"--listen", tap.path(), "--baud", "115200"});
    ASSERT_TRUE(opened(tap));
    tap.write(QByteArray::fromHex("FD000102"));
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += listen.readAllStandardOutput();
            return out.contains("frame 1: FD 00 01 02");
        },
        kBoundMs))
        << out.constData();
    tap.closeMaster();
    ASSERT_TRUE(listen.waitForFinished(kBoundMs));
    EXPECT_EQ(listen.exitCode(), 3);
    const QByteArray err = listen.readAllStandardError();
    EXPECT_TRUE(err.contains("went away")) << err.constData();
    EXPECT_TRUE(err.contains("1 frame")) << err.constData();
}

TEST(SayListen, AWrongSpeedShowsAsBytesThatAreNoFrameAndTheSummarySaysSo)
{
    PtyPair tap;
    ASSERT_TRUE(tap.ok());
    QProcess listen;
    listen.start(QStringLiteral(TQX_SAY_PATH), {"--listen", tap.path(), "--baud", "115200"});
    ASSERT_TRUE(opened(tap));
    // FD 00 01 21 sent at 9600 baud and read at 115200 comes as bytes of this kind.
    tap.write(QByteArray::fromHex("E0F8F8E0E01EF800FE80F8"));
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += listen.readAllStandardOutput();
            return out.contains("skipped");
        },
        kBoundMs));
    testing_support::signalProcess(listen, SIGINT);
    ASSERT_TRUE(listen.waitForFinished(kBoundMs));
    const QByteArray err = listen.readAllStandardError();
    EXPECT_TRUE(err.contains("is 115200 baud the line's speed (--baud)?")) << err.constData();
}

// --log appends to a regular file only: a FIFO there (whose open would wait for a reader) is
// refused before the device is read, and nothing waits.
// The serial library's lock file under a pty's number (one a killed program left, or here one
// whose holder runs) does not bar a tap on a pseudo terminal: the listener opens it by hand.
TEST(SayListen, ALockFileUnderThePtysNameIsNoObstacle)
{
    const QString folder = QStringLiteral("/var/lock");
    if (!QFileInfo(folder).isWritable())
        GTEST_SKIP() << "no lock folder to write in";
    PtyPair tap;
    ASSERT_TRUE(tap.ok());
    QLockFile held(QDir(folder).filePath(QStringLiteral("LCK..") +
                                         tap.path().mid(QStringLiteral("/dev/").size()).replace(u'/', u'_')));
    ASSERT_TRUE(held.tryLock());
    QProcess listen;
    listen.start(QStringLiteral(TQX_SAY_PATH), {"--listen", tap.path(), "--baud", "115200"});
    EXPECT_TRUE(opened(tap)) << listen.readAllStandardError().toStdString();
    listen.terminate();
    ASSERT_TRUE(listen.waitForFinished(kBoundMs));
}

TEST(SayListen, ALogThatIsNoRegularFileIsRefusedAtOnce)
{
    PtyPair tap;
    ASSERT_TRUE(tap.ok());
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("LOG.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess listen;
    listen.start(QStringLiteral(TQX_SAY_PATH), {"--listen", tap.path(), "--log", fifo});
    ASSERT_TRUE(listen.waitForFinished(kBoundMs));
    EXPECT_EQ(listen.exitCode(), 3);
    EXPECT_TRUE(listen.readAllStandardError().contains("cannot write"));
}

// A chip that answers far more than it is asked: every reply is told, the summary counts those
// that answered no frame and those the log did not keep (it keeps as many of a frame as a reading
// of it does), and the record and the log stay bounded.
TEST(SayListen, AFloodOfRepliesIsToldWholeAndWhatIsNotKeptIsCounted)
{
    PtyPair boardTx;
    PtyPair chipTx;
    ASSERT_TRUE(boardTx.ok() && chipTx.ok());
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("LOG.txt"));
    QProcess listen;
    listen.start(QStringLiteral(TQX_SAY_PATH), {"--listen", boardTx.path(), "--listen-replies", chipTx.path(),
                                                "--baud", "115200", "--json", "--log", log});
    ASSERT_TRUE(opened(boardTx));
    ASSERT_TRUE(opened(chipTx));
    boardTx.write(QByteArray::fromHex("FD000121")); // a status query
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += listen.readAllStandardOutput();
            return out.contains("\"frame\":1,\"bytes\"");
        },
        kBoundMs));
    constexpr int kFlood = 5000;
    chipTx.write(QByteArray::fromHex("414F") + QByteArray(kFlood, '\x4F'));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += listen.readAllStandardOutput();
            return out.count("\"reply\"") >= kFlood + 2;
        },
        kBoundMs))
        << out.count("\"reply\"");
    testing_support::signalProcess(listen, SIGINT);
    ASSERT_TRUE(listen.waitForFinished(kBoundMs));
    EXPECT_EQ(listen.exitCode(), 0);
    out += listen.readAllStandardOutput();
    QJsonObject listened;
    for (const QJsonObject& o : jsonLines(out))
        if (o.contains("listened"))
            listened = o.value("listened").toObject();
    EXPECT_EQ(out.count("\"reply\""), kFlood + 2);
    EXPECT_EQ(listened.value("strayReplies").toInt(), kFlood);
    EXPECT_EQ(listened.value("unloggedReplies").toInt(), kFlood + 2 - 256);
    QString error;
    const std::optional<core::RecordedSession> read = core::readRecordedSession(log, 0, &error);
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_EQ(read->record.size(), 1);
    EXPECT_EQ(read->record.replyCount(0), 256);
}

// Ctrl+C tells what the line carried before it, also what still waited in the system: the
// listener is held still while more than one read's worth arrives, then interrupted.
TEST(SayListen, WhatTheLineCarriedBeforeCtrlCIsToldWhole)
{
    PtyPair tap;
    ASSERT_TRUE(tap.ok());
    QTemporaryDir dir;
    const QString printed = dir.filePath(QStringLiteral("out.txt"));
    QProcess listen;
    listen.setStandardOutputFile(printed); // a file always has room: nothing printed is dropped
    listen.start(QStringLiteral(TQX_SAY_PATH), {"--listen", tap.path(), "--baud", "115200", "--json"});
    ASSERT_TRUE(opened(tap));
    const auto pid = pid_t(listen.processId());
    ASSERT_TRUE(testing_support::signalProcess(listen, SIGSTOP));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped(pid); }, kBoundMs));
    // 8000 bytes that are no frame (two reads' worth, and as much as the terminal holds): each
    // is told as skipped whatever the reads make of them.
    constexpr int kBytes = 8000;
    const QByteArray garbage(kBytes, '\x01');
    ASSERT_EQ(::write(tap.master(), garbage.constData(), size_t(garbage.size())), garbage.size());
    testing_support::signalProcess(listen, SIGINT);
    testing_support::signalProcess(listen, SIGCONT);
    ASSERT_TRUE(listen.waitForFinished(kBoundMs));
    EXPECT_EQ(listen.exitCode(), 0);
    QFile file(printed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject listened;
    for (const QJsonObject& o : jsonLines(file.readAll()))
        if (o.contains("listened"))
            listened = o.value("listened").toObject();
    EXPECT_EQ(listened.value("skippedBytes").toInt(), kBytes);
}

} // namespace
