// The journal of the work log: a killed console loses nothing.

#include "core/console_controller.h"
#include "log/log_journal.h"
#include "support/console_fixture.h"
#include "support/read_file.h"
#include "text/gbk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using testing_support::ConsoleFixture;

namespace {

using testing_support::readFile;

// The child is killed between two runs in one folder: it leaves a journal and no LOG.txt, and the
// fixture started afterwards writes the missing block from that journal while loading.
TEST(Journal, AKilledConsoleIsRecoveredAtTheNextStart)
{
    QTemporaryDir dir;
    QProcess child;
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/core_journal_child"), {dir.path()});
    ASSERT_TRUE(child.waitForStarted(5000));
    ASSERT_TRUE(child.waitForReadyRead(10000));
    // The kill waits for this word, so the child has reached the point it reports before it dies.
    // Killed earlier, it might leave nothing to recover.
    ASSERT_EQ(child.readAll().trimmed(), "ready");
    ::kill(pid_t(child.processId()), SIGKILL);
    // The child must be gone before the next console opens the folder, since a console that finds
    // another one there keeps no journal of its own.
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_TRUE(QFile::exists(core::LogJournal::journalPath(dir.path())));
    // With no LOG.txt at this point, what is read from it below can only come from the recovery.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("LOG.txt"))));

    ConsoleFixture next(true, dir.path());
    next.load();
    const QByteArray log = readFile(QDir(dir.path()).filePath(QStringLiteral("LOG.txt")));
    // Compared byte for byte in GBK, with the block line in front and the blank line at the end,
    // so an extra line such as the recovery notice would fail here.
    const QByteArray expected = text::toGbk(
        QStringLiteral("导出数据\r\n发出一帧，字节数 4\r\n----> FD 00 01 02 \r\n发出一帧，字节数 4\r\n"
                       "----> FD 00 01 03 \r\n<---- 返回：41  接收成功\r\n\r\n"));
    EXPECT_EQ(log, expected);
    // A notice about the console, not a record of the line: status bar, not the work log.
    ASSERT_EQ(next.w.status.notices.size(), 1);
    EXPECT_TRUE(next.w.status.notices[0].contains(QStringLiteral("已从日志备份补写到LOG.txt")));
    EXPECT_FALSE(next.controller().logText().contains(QStringLiteral("上次运行未正常关闭")));

    // This run closes cleanly: its block follows, and no journal is left.
    next.controller().Form_Unload();
    EXPECT_FALSE(QFile::exists(core::LogJournal::journalPath(dir.path())));
    const QByteArray after = readFile(QDir(dir.path()).filePath(QStringLiteral("LOG.txt")));
    EXPECT_TRUE(after.startsWith(expected));
    // One block line is the recovered run's, the other this run's. A recovery repeated at close
    // would make it three.
    EXPECT_EQ(after.count(text::toGbk(QStringLiteral("导出数据"))), 2);
    EXPECT_FALSE(after.contains(text::toGbk(QStringLiteral("上次运行未正常关闭"))));
}

TEST(Journal, FollowsTheLogAndItsClearing)
{
    ConsoleFixture f;
    f.load();
    f.controller().Command7_Click();
    f.controller().Command2_Click();
    f.controller().Command9_Click();
    // The journal may lag behind the click, so the test polls it for up to three seconds while
    // events go on being handled.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return core::LogJournal::logBytes(core::LogJournal::journalPath(f.workDir()))
                .contains("FD 00 01 04");
        },
        3000));
    const QByteArray journal = core::LogJournal::logBytes(core::LogJournal::journalPath(f.workDir()));
    EXPECT_FALSE(journal.contains("FD 00 01 02"));
    // After the clear the journal has to equal the shown log exactly, not merely hold the new
    // frame.
    EXPECT_EQ(journal, text::toGbk(f.controller().logText()));
}

} // namespace

namespace {

TEST(Journal, ASecondConsoleInTheSameFolderKeepsNoJournalAndSaysSo)
{
    QTemporaryDir dir;
    ConsoleFixture first(true, dir.path());
    first.load();
    ConsoleFixture second(true, dir.path());
    second.load();
    EXPECT_EQ(second.w.status.notices,
              QStringList{QStringLiteral("另一个控制台正在使用此文件夹，本次工作记录只在关闭时写入LOG.txt")});
    EXPECT_TRUE(first.w.status.notices.isEmpty());
    first.controller().Command7_Click();
    second.controller().Command8_Click();
    // The second console closes while the first is still open, so its block reaches LOG.txt first
    // and the journal in the folder has to survive that.
    second.controller().Form_Unload();
    // The second console's close leaves the first one's journal alone.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return readFile(core::LogJournal::journalPath(dir.path())).contains("FD 00 01 02"); }, 3000));
    first.controller().Form_Unload();
    EXPECT_FALSE(QFile::exists(core::LogJournal::journalPath(dir.path())));
    const QByteArray log = readFile(QDir(dir.path()).filePath(QStringLiteral("LOG.txt")));
    // One block from each console: neither overwrites what the other has written.
    EXPECT_EQ(log.count(text::toGbk(QStringLiteral("导出数据"))), 2);
    EXPECT_FALSE(log.contains(text::toGbk(QStringLiteral("另一个控制台"))));
}

} // namespace
