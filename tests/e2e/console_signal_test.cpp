// The console program ended by a signal: one export of the whole log, whatever is on the screen.

#include "text/gbk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/process_signal.h"
#include "support/pty_pair.h"
#include "support/read_file.h"

#include <csignal>

namespace {

using testing_support::readFile;

struct SignalCase {
    const char* name;
    QStringList arguments;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConsoleSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(ConsoleSignal, EndsTheProgramWithOneExportOfEverything)
{
    QTemporaryDir dir;
    const QString log = QDir(dir.path()).filePath(QStringLiteral("LOG.txt"));
    const QString journal = QDir(dir.path()).filePath(QStringLiteral("LOG.txt.journal"));
    // A run before this one was killed: its journal is recovered into this run's log first.
    QFile left(journal);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("----> FD 00 01 02 \r\n");
    left.close();

    QProcess console;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(dir.path()).filePath(QStringLiteral("data")));
    console.setProcessEnvironment(env);
    console.setProcessChannelMode(QProcess::SeparateChannels);
    console.start(QStringLiteral(TQX_CONSOLE_PATH),
                  QStringList{QStringLiteral("--workdir"), dir.path()} + GetParam().arguments);
    ASSERT_TRUE(console.waitForStarted(5000));
    // The recovery has been written once LOG.txt holds the left journal: the start-up is under
    // way and takes signals.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(log).contains("FD 00 01 02"); }, 10000));
    ASSERT_TRUE(testing_support::signalProcess(console, GetParam().signal))
        << "the console ended before the signal";
    const bool ended = console.waitForFinished(10000);
    if (!ended) {
        console.kill();
        console.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "the console kept running after the signal";
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0);

    const QByteArray exported = readFile(log);
    const QByteArray head = text::toGbk(QStringLiteral("导出数据\r\n"));
    ASSERT_EQ(exported.count(head), 2) << exported.toStdString();
    // The second block is this run's; the recovery is told on standard error (and in the status
    // bar), not in the log of the line.
    const QByteArray second = exported.mid(exported.lastIndexOf(head));
    EXPECT_FALSE(second.contains("FD 00 01 02"));
    EXPECT_FALSE(second.contains(text::toGbk(QStringLiteral("上次运行未正常关闭"))));
    EXPECT_TRUE(
        QString::fromUtf8(console.readAllStandardError()).contains(QStringLiteral("上次运行未正常关闭")));
    EXPECT_TRUE(second.endsWith("\r\n\r\n"));
    EXPECT_FALSE(QFile::exists(journal));
}

INSTANTIATE_TEST_SUITE_P(Signals, ConsoleSignal,
                         testing::Values(
                             // "串口不存在…" is up when the signal comes.
                             SignalCase{"TermDuringStartUpMessage",
                                        {QStringLiteral("--port"), QStringLiteral("COM1=/nonexistent")},
                                        SIGTERM},
                             SignalCase{"IntDuringStartUpMessage",
                                        {QStringLiteral("--port"), QStringLiteral("COM1=/nonexistent")},
                                        SIGINT},
                             SignalCase{"TermWithTheWindowUp", {QStringLiteral("--emulator")}, SIGTERM},
                             SignalCase{"HangUpWithTheWindowUp", {QStringLiteral("--emulator")}, SIGHUP}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

// A program that has ended is signalled no more: QProcess gives it the id 0, and kill(0, …) would
// end this test and the whole test run with it (SIGUSR1's default is to terminate).
TEST(ProcessSignal, AProgramThatHasEndedIsNotSignalled)
{
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForFinished(5000));
    ASSERT_EQ(ended.processId(), 0);
    EXPECT_FALSE(testing_support::signalProcess(ended, SIGUSR1));
    QProcess never;
    EXPECT_FALSE(testing_support::signalProcess(never, SIGUSR1));
}

} // namespace
