// The console program with remembered settings it cannot use: a FIFO where the file is meant is
// never waited on (the window comes up, one notice says why), and --fresh does not even look.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/pty_pair.h"
#include "support/read_file.h"

#include <csignal>
#include <sys/stat.h>

namespace {

using testing_support::readFile;

struct ConsoleRun {
    bool ended = false;
    QString err;
};

// Starts the console (with a journal left by a "killed" run, whose recovery into LOG.txt shows
// that the start-up is under way), ends it with SIGTERM.
ConsoleRun runConsole(const QTemporaryDir& dir, const QStringList& arguments)
{
    const QString log = QDir(dir.path()).filePath(QStringLiteral("LOG.txt"));
    QFile left(QDir(dir.path()).filePath(QStringLiteral("LOG.txt.journal")));
    left.open(QIODevice::WriteOnly);
    left.write("----> FD 00 01 02 \r\n");
    left.close();
    QProcess console;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(dir.path()).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(dir.path()).filePath(QStringLiteral("data")));
    console.setProcessEnvironment(env);
    console.start(QStringLiteral(TQX_CONSOLE_PATH),
                  QStringList{QStringLiteral("--workdir"), dir.path(), QStringLiteral("--emulator")} +
                      arguments);
    ConsoleRun run;
    if (!console.waitForStarted(5000))
        return run;
    // The settings are read before the window is built, the journal after: a console that
    // waited on the settings file would never get here.
    (void)QTest::qWaitFor([&] { return readFile(log).contains("FD 00 01 02"); },
                          10000); // then ended either way
    ::kill(pid_t(console.processId()), SIGTERM);
    run.ended = console.waitForFinished(10000);
    if (!run.ended) {
        console.kill();
        console.waitForFinished(5000);
    }
    run.err = QString::fromUtf8(console.readAllStandardError());
    return run;
}

TEST(ConsoleSettings, AFifoAsTheSettingsFileIsNoticedOnceAndNeverWaitedOn)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("config/tqx-console"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = QDir(folder).filePath(QStringLiteral("tqx-console.conf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo), 0644), 0);

    const ConsoleRun run = runConsole(dir, {});
    ASSERT_TRUE(run.ended) << "the console hung on the FIFO";
    EXPECT_EQ(run.err.count(QStringLiteral("设置文件")), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("不是普通文件"))) << run.err.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left where it is";

    const ConsoleRun fresh = runConsole(dir, {QStringLiteral("--fresh")});
    ASSERT_TRUE(fresh.ended);
    EXPECT_FALSE(fresh.err.contains(QStringLiteral("设置文件"))) << "--fresh does not look at the file";
}

TEST(ConsoleSettings, FreshWritesNoSettingsFile)
{
    QTemporaryDir dir;
    const ConsoleRun run = runConsole(dir, {QStringLiteral("--fresh")});
    ASSERT_TRUE(run.ended);
    EXPECT_FALSE(
        QFile::exists(QDir(dir.path()).filePath(QStringLiteral("config/tqx-console/tqx-console.conf"))));
    EXPECT_FALSE(QDir(QDir(dir.path()).filePath(QStringLiteral("config"))).exists());
}

} // namespace
