// tqx-say --replay as a regression test of the chip: a session of the console against the
// virtual chip, recorded in LOG.txt and kept in tests/data/, replayed against the virtual chip
// (as recorded), against a chip end that refuses one frame, and with records damaged.
//
// The kept LOG.txt is what the console writes today: the first test records the session again
// and compares it with the kept file. To renew the file after a deliberate change to what the
// console sends, run that test with TQX_WRITE_REPLAY_LOG set to the file's path.

#include "core/console_controller.h"
#include "log/log_reader.h"
#include "protocol/frame.h"
#include "serial/qt_serial_link.h"
#include "sim/pty_chip.h"
#include "sim/virtual_chip.h"
#include "support/memory_views.h"
#include "support/no_hid_backend.h"
#include "support/process_signal.h"
#include "support/pty_pair.h"
#include "support/time_bounds.h"
#include "text/gbk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>

using testing_support::PtyPair;
namespace {

constexpr int kBoundMs = 30000;
const QString kKeptLog = QStringLiteral(TQX_REPLAY_LOG);
// The replay's chip runs fast; the settle time stays short, as the fast chip answers at once.
const QStringList kFastEmulator{"--emulator", "--mute", "--time-scale", "10000", "--settle", "60"};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A second run in the same folder, with the work log's times from its start: a text, bytes that
// are no frame (the chip leaves them unanswered: "（无应答：…）"), a query the closed port never
// takes ("（本帧未发出：…）"), and the close with the times shown (a dated block line).
bool recordTimedRun(const QString& folder, const QString& chipPath)
{
    view::MemoryWindow w;
    serial::QtSerialLink link;
    testing_support::NoHidBackend hid;
    core::ConsoleController console(
        w.views(), link, hid, core::ConsolePaths{folder, QCoreApplication::applicationDirPath(), folder});
    serial::PortMap map;
    map.set(1, chipPath);
    console.setPortMap(map);
    console.Form_Load();
    if (!link.isOpen())
        return false;
    w.Check6.setChecked(true);
    console.Check6_Click();
    const auto act = [&](const std::function<void()>& handler, const QString& last) {
        const qsizetype from = console.logText().size();
        handler();
        return QTest::qWaitFor([&] { return console.logText().indexOf(last, from) >= 0; }, kBoundMs);
    };
    w.Text3.setText(QStringLiteral("你好"));
    bool ok = act([&] { console.Command6_Click(); }, QStringLiteral("4F  芯片空闲\r\n"));
    w.Text5.setText(QStringLiteral("01 02 03"));
    ok = ok && act([&] { console.Command29_Click(); }, QStringLiteral("（无应答："));
    w.Combo1.setValue(1); // COM2: no device
    console.Combo1_Click();
    ok = ok && act([&] { console.Command28_Click(); },
                   QStringLiteral("（本帧未发出：串口未打开（COM2 无对应设备））"));
    console.Form_Unload();
    return ok;
}

// The session: every kind of frame the console sends, each once its replies have come.
QByteArray recordSession()
{
    QTemporaryDir dir;
    sim::PtyChip chip;
    chip.setTimeScale(100);
    QString error;
    if (!chip.open(&error))
        return {};
    view::MemoryWindow w;
    serial::QtSerialLink link;
    testing_support::NoHidBackend hid;
    core::ConsoleController console(
        w.views(), link, hid,
        core::ConsolePaths{dir.path(), QCoreApplication::applicationDirPath(), dir.path()});
    serial::PortMap map;
    map.set(1, chip.slavePath());
    console.setPortMap(map);
    console.Form_Load();
    if (!link.isOpen())
        return {};

    const auto act = [&](const std::function<void()>& handler, const QString& lastReply) {
        const qsizetype from = console.logText().size();
        handler();
        return QTest::qWaitFor([&] { return console.logText().indexOf(lastReply, from) >= 0; }, kBoundMs);
    };
    const QString accepted = QStringLiteral("41  接收成功\r\n");
    const QString idle = QStringLiteral("4F  芯片空闲\r\n");
    bool ok = true;
    // Synthesis in each encoding.
    w.Text3.setText(QStringLiteral("你好，世界"));
    for (int encoding = 0; encoding < 5; ++encoding) {
        w.Combo5.setValue(encoding);
        console.Combo5_Click();
        ok = ok && act([&] { console.Command6_Click(); }, idle);
    }
    w.Combo5.setValue(1);
    console.Combo5_Click();
    // Speech attributes, then the controls.
    w.HScroll1.setValue(9);
    ok = ok && act([&] { console.HScroll1_Change(); }, idle);
    ok = ok && act([&] { console.Command34_Click(); }, idle);
    ok = ok && act([&] { console.Command28_Click(); }, idle);
    ok = ok && act([&] { console.Command8_Click(); }, accepted);
    ok = ok && act([&] { console.Command9_Click(); }, accepted);
    ok = ok && act([&] { console.Command7_Click(); }, accepted);
    ok = ok && act([&] { console.Command5_Click(); }, accepted);
    ok = ok && act([&] { console.Command11_Click(); }, QStringLiteral("4A  初始化成功回传\r\n"));
    // From here on with the work log's times.
    w.Check6.setChecked(true);
    console.Check6_Click();
    // The cache: stored from segment 2, played twice.
    w.Text3.setText(QStringLiteral("缓存里的话"));
    w.Combo6.setValue(2);
    ok = ok && act([&] { console.Command10_Click(); }, accepted);
    w.Combo7.setValue(1);
    ok = ok && act([&] { console.Command13_Click(); }, idle);
    // Hex frames, shown with the prefix.
    w.Check5.setChecked(true);
    console.Check5_Click();
    w.Text5.setText(QStringLiteral("FD 00 01 21 "));
    ok = ok && act([&] { console.Command29_Click(); }, idle);
    w.Text5.setText(QStringLiteral("C4 E3 BA C3"));
    ok = ok && act([&] { console.Command30_Click(); }, idle);
    w.Check5.setChecked(false);
    console.Check5_Click();
    // The version query.
    ok = ok && act([&] { console.Command12_Click(); }, QStringLiteral("软件版本号：SV1.0\r\n"));
    console.Form_Unload();
    ok = ok && recordTimedRun(dir.path(), chip.slavePath());
    return ok ? readFile(QDir(dir.path()).filePath(QStringLiteral("LOG.txt"))) : QByteArray();
}

struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

Finished runSay(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(QStringLiteral(TQX_SAY_PATH), args);
    p.waitForStarted(kBoundMs);
    p.write(input);
    p.closeWriteChannel();
    QByteArray out;
    QByteArray err;
    (void)QTest::qWaitFor( // a program still running is killed below
        [&] {
            out += p.readAllStandardOutput();
            err += p.readAllStandardError();
            return p.state() == QProcess::NotRunning;
        },
        kBoundMs);
    out += p.readAllStandardOutput();
    err += p.readAllStandardError();
    Finished f;
    if (p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit)
        f.exitCode = p.exitCode();
    else
        p.kill();
    p.waitForFinished(kBoundMs);
    f.out = QString::fromUtf8(out);
    f.err = QString::fromUtf8(err);
    return f;
}

// The far end of a pseudo terminal played by a virtual chip on a fast clock, which answers 0x45
// in place of the 0x41 for the first frame that equals `refused`.
class RefusingChip : public QObject {
public:
    explicit RefusingChip(QByteArray refused) : m_refused(std::move(refused))
    {
        m_chip.setFrameHook([this](QByteArrayView frame, sim::VirtualChip::FrameOutcome) {
            if (!m_done && frame == m_refused)
                m_refuseNow = true;
        });
        m_clock.start();
        connect(&m_tick, &QTimer::timeout, this, &RefusingChip::tick);
        m_tick.start(1);
    }
    QString path() const { return m_pty.path(); }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed() * 1000; // the chip's clock, a thousand times as fast
        const QByteArray in = m_pty.drain();
        if (!in.isEmpty())
            m_chip.receive(in, now);
        m_chip.advance(now);
        QByteArray out = m_chip.takeOutput();
        if (m_refuseNow) {
            m_refuseNow = false;
            m_done = true;
            const qsizetype at = out.indexOf(char(0x41));
            if (at >= 0)
                out[at] = char(0x45);
        }
        if (!out.isEmpty())
            m_pty.write(out);
    }

    PtyPair m_pty;
    sim::VirtualChip m_chip;
    QByteArray m_refused;
    bool m_refuseNow = false;
    bool m_done = false;
    QElapsedTimer m_clock;
    QTimer m_tick;
};

// Frames as the log shows them: the record, then the replies that came before the next record.
QString logOf(const QList<std::pair<QByteArray, QStringList>>& frames)
{
    QString log = QStringLiteral("导出数据\r\n");
    for (const auto& [bytes, replies] : frames) {
        QString hex;
        for (char c : bytes)
            hex += QStringLiteral("%1 ").arg(quint8(c), 2, 16, QChar(u'0')).toUpper();
        log += QStringLiteral("发出一帧，字节数 %1\r\n----> %2\r\n").arg(bytes.size()).arg(hex);
        for (const QString& reply : replies)
            log += QStringLiteral("<---- 返回：") + reply + QStringLiteral("\r\n");
    }
    return log + QStringLiteral("\r\n");
}

TEST(ReplayData, TheKeptLogIsTheSessionTheConsoleRecordsToday)
{
    const QByteArray fresh = recordSession();
    ASSERT_FALSE(fresh.isEmpty()) << "the session could not be recorded";
    if (const QByteArray target = qgetenv("TQX_WRITE_REPLAY_LOG"); !target.isEmpty()) {
        ASSERT_TRUE(writeFile(QString::fromLocal8Bit(target), fresh));
    }
    const QList<core::LoggedFrame> recorded = core::readLog(fresh);
    const QList<core::LoggedFrame> kept = core::readLog(readFile(kKeptLog));
    ASSERT_EQ(recorded.size(), kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        EXPECT_FALSE(kept[i].damaged()) << kept[i].line;
        EXPECT_EQ(recorded[i].bytes, kept[i].bytes) << "record " << i + 1;
        EXPECT_EQ(recorded[i].replies, kept[i].replies) << "record " << i + 1;
        EXPECT_EQ(recorded[i].unanswered, kept[i].unanswered) << "record " << i + 1;
        EXPECT_EQ(recorded[i].notSent, kept[i].notSent) << "record " << i + 1;
    }
    // The second block is the timed record: its three lines are there, and the first block is
    // as the console wrote it before them.
    const QString keptText = text::fromGbk(readFile(kKeptLog));
    EXPECT_TRUE(keptText.startsWith(QStringLiteral("导出数据\r\n")));
    EXPECT_TRUE(keptText.contains(
        QRegularExpression(QStringLiteral("\r\n导出数据 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\r\n"))));
    EXPECT_EQ(keptText.count(QStringLiteral("] （无应答：")), 1);
    EXPECT_EQ(keptText.count(QStringLiteral("] （本帧未发出：串口未打开（COM2 无对应设备））")), 1);
    EXPECT_EQ(kept.last().notSent, QStringLiteral("本帧未发出：串口未打开（COM2 无对应设备）"));
    EXPECT_TRUE(kept[kept.size() - 2].unanswered);
    EXPECT_EQ(kept.last().block, 2);
    // Every encoding, the prefix, the times and the version text are in it.
    EXPECT_TRUE(text::fromGbk(readFile(kKeptLog)).contains(QStringLiteral("----> 0xFD 0x00 0x01 0x21 ")));
    EXPECT_GE(kept.last().timeMs, 0);
    EXPECT_EQ(kept.first().timeMs, -1);
    QSet<int> encodings;
    for (const core::LoggedFrame& f : kept) {
        if (f.bytes.size() > 4 && f.bytes[3] == 0x01)
            encodings << f.bytes[4];
    }
    EXPECT_EQ(encodings, (QSet<int>{0, 1, 2, 3, 4}));
}

// The kept session replays as recorded, its timed block included: the frame recorded as
// unanswered is expected to go unanswered again, the one recorded as never sent is skipped and
// counted apart, and the block's date is named before its first frame.
TEST(Replay, TheKeptSessionReplaysAgainstTheVirtualChipAsRecorded)
{
    const Finished f = runSay(QStringList{"--replay", kKeptLog} + kFastEmulator);
    EXPECT_EQ(f.exitCode, 0) << f.out.toStdString() << f.err.toStdString();
    const QList<core::LoggedFrame> kept = core::readLog(readFile(kKeptLog));
    const int frames = int(kept.size()) - 1; // the last one never went out
    const QString keptText = text::fromGbk(readFile(kKeptLog));
    const QString exported = keptText.mid(keptText.indexOf(QStringLiteral("\r\n导出数据 ")) + 7, 19);
    EXPECT_TRUE(
        f.out.contains(QStringLiteral("replayed %1 frames: %1 as recorded, 0 different, 0 unanswered, "
                                      "0 not compared; 0 records skipped; 1 not sent when recorded")
                           .arg(frames)))
        << f.out.toStdString();
    EXPECT_TRUE(f.out.contains(QStringLiteral("\nblock 2, exported %1\n").arg(exported)))
        << f.out.toStdString();
    EXPECT_TRUE(f.out.contains(QStringLiteral("line %1: block 2, record %2 (查询) was not sent when recorded "
                                              "(本帧未发出：串口未打开（COM2 无对应设备）), skipped\n")
                                   .arg(kept.last().lastLine)
                                   .arg(kept.last().record)))
        << f.out.toStdString();
    EXPECT_TRUE(f.err.isEmpty()) << f.err.toStdString();

    // The same in UTF-8 with LF, from standard input, one object a frame.
    QString utf8 = text::fromGbk(readFile(kKeptLog));
    utf8.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const Finished json = runSay(QStringList{"--replay", "-", "--json"} + kFastEmulator, utf8.toUtf8());
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QStringList lines = json.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), frames + 3); // and the block's date, the frame not sent, the summary
    const QJsonObject first = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(first.keys(), (QStringList{"block", "expected", "got", "ms", "record", "same", "sent"}));
    EXPECT_EQ(first.value("same").toBool(), true);
    QList<QJsonObject> others;
    for (const QString& line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        if (!o.contains("sent")) {
            others << o;
        } else if (o.value("expected").toArray().isEmpty()) {
            EXPECT_EQ(o.value("same").toBool(), true)
                << "the recorded silence, again: " << line.toStdString();
        }
    }
    ASSERT_EQ(others.size(), 3);
    EXPECT_EQ(others[0], (QJsonObject{{"block", 2}, {"exported", exported}}));
    EXPECT_EQ(others[1].value("not_sent").toString(), kept.last().notSent);
    const QJsonObject summary = others[2].value("summary").toObject();
    EXPECT_EQ(summary.value("frames").toInt(), frames);
    EXPECT_EQ(summary.value("same").toInt(), frames);
    EXPECT_EQ(summary.value("not_sent").toInt(), 1);
}

TEST(Replay, AChipEndThatRefusesOneFrameExitsOneNamingIt)
{
    RefusingChip chip(frame::control(frame::Command::Pause));
    QProcess p;
    p.start(QStringLiteral(TQX_SAY_PATH), {"--replay", kKeptLog, "--port", chip.path(), "--settle", "60"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, kBoundMs));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 1) << out.toStdString() << p.readAllStandardError().toStdString();
    int pauseRecord = 0;
    for (const core::LoggedFrame& f : core::readLog(readFile(kKeptLog))) {
        if (f.bytes == frame::control(frame::Command::Pause))
            pauseRecord = f.record;
    }
    ASSERT_GT(pauseRecord, 0);
    const QStringList differences =
        out.split(u'\n').filter(QRegularExpression(QStringLiteral("^(differs|unanswered):")));
    EXPECT_EQ(differences,
              QStringList{
                  QStringLiteral("differs: block 1, record %1 (暂停): recorded 41, got 45").arg(pauseRecord)})
        << out.toStdString();
}

TEST(Replay, DamagedRecordsAreNamedByLineSkippedAndExitOne)
{
    QString log = text::fromGbk(readFile(kKeptLog));
    QStringList lines = log.split(QStringLiteral("\r\n"));
    // The byte line of the third record loses a digit; the fifth record counts one byte more.
    int seen = 0;
    int damagedLines[2] = {0, 0};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QStringLiteral("发出一帧，字节数 ")))
            continue;
        ++seen;
        if (seen == 3) {
            lines[i + 1].chop(2);
            damagedLines[0] = int(i) + 2;
        } else if (seen == 5) {
            lines[i] += QStringLiteral("1");
            damagedLines[1] = int(i) + 2;
        }
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("LOG.txt"));
    ASSERT_TRUE(writeFile(file, text::toGbk(lines.join(QStringLiteral("\r\n")))));
    const Finished f = runSay(QStringList{"--replay", file} + kFastEmulator);
    EXPECT_EQ(f.exitCode, 1) << f.err.toStdString();
    EXPECT_TRUE(f.err.contains(QStringLiteral("line %1: block 1, record 3 skipped").arg(damagedLines[0])))
        << f.err.toStdString();
    EXPECT_TRUE(f.err.contains(QStringLiteral("line %1: block 1, record 5 skipped").arg(damagedLines[1])))
        << f.err.toStdString();
    EXPECT_TRUE(f.out.contains(QStringLiteral("records skipped"))) << f.out.toStdString();
    EXPECT_TRUE(f.out.contains(QStringLiteral(" 0 different, 0 unanswered"))) << f.out.toStdString();
}

TEST(Replay, BlockChoosesOneRunOfTheConsole)
{
    // Three runs of the console: the kept session's two, then a block of one status query.
    const QByteArray second =
        text::toGbk(logOf({{frame::control(frame::Command::StatusQuery),
                            {QStringLiteral("41  接收成功"), QStringLiteral("4F  芯片空闲")}}}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("LOG.txt"));
    ASSERT_TRUE(writeFile(file, readFile(kKeptLog) + second));
    const int kept = int(core::readLog(readFile(kKeptLog)).size()) - 1; // one was never sent

    const Finished all = runSay(QStringList{"--replay", file, "--json"} + kFastEmulator);
    EXPECT_EQ(all.exitCode, 0) << all.err.toStdString();
    EXPECT_TRUE(all.out.contains(QStringLiteral("{\"block\":3,\"record\":1,\"sent\":\"FD 00 01 21\"")))
        << all.out.toStdString();
    EXPECT_TRUE(all.out.contains(QStringLiteral("\"frames\":%1,").arg(kept + 1))) << all.out.toStdString();

    const Finished three = runSay(QStringList{"--replay", file, "--block", "3", "--json"} + kFastEmulator);
    EXPECT_EQ(three.exitCode, 0) << three.err.toStdString();
    const QStringList lines = three.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << three.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("{\"block\":3,\"record\":1,"))) << lines[0].toStdString();
}

TEST(Replay, AFloodedRecordKeepsItsFirstRepliesAndCountsTheRest)
{
    // A chip that flooded the line: a status query followed by 10⁵ idle replies. The replay
    // waits for the kept replies only, and the report counts the others.
    constexpr int kFlood = 100'000;
    QStringList replies{QStringLiteral("41  接收成功")};
    for (int i = 0; i < kFlood; ++i)
        replies << QStringLiteral("4F  芯片空闲");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("LOG.txt"));
    ASSERT_TRUE(
        writeFile(file, text::toGbk(logOf({{frame::control(frame::Command::StatusQuery), replies}}))));
    const Finished f = runSay(QStringList{"--replay", file, "--timeout", "0.5"} + kFastEmulator);
    EXPECT_EQ(f.exitCode, 1) << f.err.toStdString();
    const qint64 notKept = kFlood + 1 - core::LogReader::kMaxKeptReplies;
    EXPECT_TRUE(f.out.contains(QStringLiteral(" 4F … (+%1 more), got 41 4F\n").arg(notKept)))
        << f.out.toStdString();
    EXPECT_TRUE(f.out.contains(QStringLiteral("replayed 1 frame: 0 as recorded, 0 different, 1 unanswered")))
        << f.out.toStdString();
}

TEST(Replay, FilesWithNothingToSendAndPortsThatDoNotOpen)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    ASSERT_TRUE(writeFile(empty, text::toGbk(QStringLiteral("导出数据\r\n\r\n"))));
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"no record", {"--replay", empty, "--emulator"}, 2, "holds no frame record"},
        {"no such file", {"--replay", dir.filePath("none"), "--emulator"}, 2, "cannot read"},
        {"a folder", {"--replay", dir.path(), "--emulator"}, 2, "is a folder"},
        {"a device that never ends", {"--replay", "/dev/zero", "--emulator"}, 2, "is a device"},
        {"no such block", {"--replay", kKeptLog, "--block", "3", "--emulator"}, 2, "there is no block 3"},
        {"no such port", {"--replay", kKeptLog, "--port", dir.filePath("tty")}, 3, "cannot open"},
        {"a text as well", {"--replay", kKeptLog, "--emulator", "你好"}, 2, "takes no text"},
        {"settle without replay", {"--emulator", "--settle", "10", "你好"}, 2, "applies to --replay only"},
    };
    for (const Case& c : cases) {
        const Finished f = runSay(c.args);
        EXPECT_EQ(f.exitCode, c.exitCode) << c.name << ": " << f.err.toStdString();
        EXPECT_TRUE(f.err.contains(QString::fromUtf8(c.says))) << c.name << ": " << f.err.toStdString();
        EXPECT_FALSE(f.out.contains(QStringLiteral("发出一帧"))) << c.name;
    }
}

TEST(Replay, PacedFramesKeepTheRecordedGapsDividedByTheTimeScale)
{
    const QString log =
        QStringLiteral("导出数据\r\n"
                       "[2026-12-24 21:00:00.000] 发出一帧，字节数 4\r\n----> FD 00 01 21 \r\n"
                       "[2026-12-24 21:00:00.005] <---- 返回：41  接收成功\r\n"
                       "[2026-12-24 21:00:00.006] <---- 返回：4F  芯片空闲\r\n"
                       "[2026-12-24 21:00:20.000] 发出一帧，字节数 4\r\n----> FD 00 01 21 \r\n"
                       "[2026-12-24 21:00:20.005] <---- 返回：41  接收成功\r\n"
                       "[2026-12-24 21:00:20.006] <---- 返回：4F  芯片空闲\r\n\r\n");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("LOG.txt"));
    ASSERT_TRUE(writeFile(file, text::toGbk(log)));
    // 20 s recorded, at a time scale of 20: the second frame goes out a second after the first.
    QElapsedTimer clock;
    clock.start();
    const Finished f =
        runSay({"--replay", file, "--paced", "--json", "--emulator", "--mute", "--time-scale", "20"});
    const qint64 took = clock.elapsed();
    EXPECT_EQ(f.exitCode, 0) << f.out.toStdString() << f.err.toStdString();
    EXPECT_GE(took, 1000);
    const Finished unpaced =
        runSay({"--replay", file, "--json", "--emulator", "--mute", "--time-scale", "20"});
    EXPECT_EQ(unpaced.exitCode, 0);
}

TEST(Replay, AnIdleReplyAfterTheNextFrameIsWaitedForAsTheTextsAndBelongsToIt)
{
    // A status query while the text speaks: its 41 and 4E, then the text's 4F, come after the
    // query's record. The 4F is waited for as long as the text may speak, not as a reply to a
    // query is; and it is the text's.
    const QByteArray text = frame::synthesis(1, text::toGbk(QStringLiteral("语音").repeated(30)));
    const QString log = logOf({{text, {QStringLiteral("41  接收成功")}},
                               {frame::control(frame::Command::StatusQuery),
                                {QStringLiteral("41  接收成功"), QStringLiteral("4E  芯片正在播音"),
                                 QStringLiteral("4F  芯片空闲")}}});
    const Finished f = runSay({"--replay", "-", "--json", "--emulator", "--mute", "--time-scale", "10",
                               "--timeout", "0.3", "--settle", "60"},
                              text::toGbk(log));
    EXPECT_EQ(f.exitCode, 0) << f.out.toStdString() << f.err.toStdString();
    const QStringList lines = f.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << f.out.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\"expected\":[\"41\",\"4F\"],\"got\":[\"41\",\"4F\"]")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"expected\":[\"41\",\"4E\"],\"got\":[\"41\",\"4E\"]")))
        << lines[1].toStdString();
}

TEST(Replay, AnInputThatNeverEndsIsRefusedOnceItHoldsTooManyFrames)
{
    // A pipe of records without end: the frames were kept as they came, some 4 MB a second,
    // until the memory ran out.
    QProcess p;
    p.start(QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("yes \"$1\" | exec \"$2\" --replay - --emulator --mute"),
             QStringLiteral("sh"), QStringLiteral("发出一帧，字节数 4\r\n----> FD 00 01 02 \r"),
             QStringLiteral(TQX_SAY_PATH)});
    ASSERT_TRUE(p.waitForStarted(kBoundMs));
    // A million records take 9 s in the plain build on a busy machine, and over a minute in the
    // sanitizers' build at three busy processes a core: the bound is one that never ends.
    const bool ended = QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; },
                                       std::min(60'000 * testing_support::kSlowdown, 240'000));
    if (!ended)
        p.kill();
    ASSERT_TRUE(ended);
    EXPECT_EQ(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("standard input holds more than 1000000 frame records")))
        << err.toStdString();
    EXPECT_FALSE(p.readAllStandardOutput().contains("发出一帧"));
}

TEST(Replay, CtrlCEndsTheWaitForAFileThatNothingWritesYet)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("LOG.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess p;
    p.start(QStringLiteral(TQX_SAY_PATH), {"--replay", fifo, "--emulator", "--mute"});
    ASSERT_TRUE(p.waitForStarted(kBoundMs));
    // The program holds the FIFO open, waiting for its writer (an open() that waited for one
    // would never get there, deaf to Ctrl+C).
    const QString fds = QStringLiteral("/proc/%1/fd").arg(p.processId());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::System | QDir::Files))
            if (fd.symLinkTarget() == fifo)
                return true;
        return false;
    }));
    testing_support::signalProcess(p, SIGINT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 5000));
    EXPECT_EQ(p.exitCode(), 130);
}

TEST(Replay, CtrlCSendsTheStopFrame)
{
    // A long text that the chip, at its own pace, is still speaking when Ctrl+C comes.
    const QByteArray text = text::toGbk(QStringLiteral("长文本").repeated(30));
    const QByteArray synthesis = frame::synthesis(1, text);
    QString hex;
    for (char c : synthesis)
        hex += QStringLiteral("%1 ").arg(quint8(c), 2, 16, QChar(u'0')).toUpper();
    const QString log =
        QStringLiteral("导出数据\r\n发出一帧，字节数 %1\r\n----> %2\r\n<---- 返回：41  接收成功\r\n"
                       "<---- 返回：4F  芯片空闲\r\n\r\n")
            .arg(synthesis.size())
            .arg(hex);
    QProcess p;
    p.start(QStringLiteral(TQX_SAY_PATH), {"--replay", "-", "--emulator", "--mute"});
    p.write(text::toGbk(log));
    p.closeWriteChannel();
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += p.readAllStandardOutput();
            return out.contains("41  接收成功");
        },
        kBoundMs));
    testing_support::signalProcess(p, SIGINT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, kBoundMs));
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 130);
    EXPECT_TRUE(
        QString::fromUtf8(out).contains(QStringLiteral("----> FD 00 01 02 \n<---- 返回：41  接收成功")))
        << out.toStdString();
}

} // namespace
