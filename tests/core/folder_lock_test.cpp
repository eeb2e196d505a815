// The journal's lock: held while a console runs, taken over whatever a dead owner left in the
// file, and a working folder that does not exist named as such.

#include "core/console_controller.h"
#include "files/folder_lock.h"
#include "log/log_journal.h"
#include "support/console_fixture.h"
#include "support/read_file.h"
#include "text/gbk.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

using testing_support::ConsoleFixture;

namespace {

using testing_support::readFile;

// Leaves locks, journals and odd paths in temporary folders, then checks the result a bare lock
// returns, the notices a console shows and what remains on disk. In the console tests the folder
// is prepared before the fixture is built on it, and the notices are read after load(). The lock
// tests call acquire directly and tell Owned, Busy and Failed apart. Every case gets its own
// QTemporaryDir, so nothing left by one can decide the next.
struct LeftLock {
    const char* name;
    // A QByteArray because the garbage case holds a NUL in its middle, where a plain C string
    // would end.
    QByteArray contents;
};

TEST(FolderLock, ALockThatNoRunningConsoleHoldsIsTakenOverAndTheJournalRecovered)
{
    // What a power loss or a kill leaves: the journal, and a lock file that nobody holds.
    const LeftLock cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("\x01\xFF garbage \x00\x7F", 14)},
        {"a process and host that hold nothing", "2147483646\ntqx-console\nsomehost\n"},
        {"a running process that does not hold it", "1\ntqx-console\n\n"},
    };
    for (const LeftLock& c : cases) {
        QTemporaryDir dir;
        const QString journal = core::LogJournal::journalPath(dir.path());
        QFile left(journal);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("----> FD 00 01 02 \r\n");
        // Closing flushes the line to disk; the console opens the journal by its path and must
        // find it complete.
        left.close();
        QFile lock(journal + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(c.contents);
        lock.close();

        ConsoleFixture f(true, dir.path());
        f.load();
        const QString said = f.notices();
        EXPECT_FALSE(said.contains(QStringLiteral("另一个控制台"))) << c.name;
        EXPECT_TRUE(said.contains(QStringLiteral("已从日志备份补写到LOG.txt")))
            << c.name << " " << said.toStdString();
        // This console keeps the journal now.
        f.controller().Command8_Click();
        // The leftover line ends in 02, so finding 03 proves a write by this console and not the
        // old contents. It is polled because the write need not have happened when the click
        // returns.
        EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(journal).contains("FD 00 01 03"); }, 3000))
            << c.name;
        f.controller().Form_Unload();
        EXPECT_FALSE(QFile::exists(journal)) << c.name;
        EXPECT_FALSE(QFile::exists(journal + QStringLiteral(".lock"))) << c.name;
    }
}

TEST(FolderLock, HeldUntilReleasedThenFree)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("x.lock"));
    QString reason;
    core::FolderLock first;
    ASSERT_EQ(first.acquire(path, &reason), core::FolderLock::Result::Owned) << reason.toStdString();
    // The newline is part of the check: without it process 12 would also match a file that starts
    // with 123.
    EXPECT_TRUE(readFile(path).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + "\n"));
    // Both locks live in one process, so Busy shows that the lock belongs to the object holding
    // it, not to the process as a whole.
    core::FolderLock second;
    EXPECT_EQ(second.acquire(path, &reason), core::FolderLock::Result::Busy);
    first.release();
    EXPECT_FALSE(QFile::exists(path));
    // The same object that was refused can acquire later; a Busy result does not spoil it.
    EXPECT_EQ(second.acquire(path, &reason), core::FolderLock::Result::Owned);
}

TEST(FolderLock, ALockFileThatIsNotAFileIsAFailureWithItsReason)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("folder.lock"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString link = QDir(dir.path()).filePath(QStringLiteral("link.lock"));
    // The target does not exist, so the link dangles. Opening it for writing in the usual way
    // would follow the link and create the target, which the last check rules out.
    ASSERT_TRUE(QFile::link(QDir(dir.path()).filePath(QStringLiteral("target")), link));
    for (const QString& path : {folder, link}) {
        QString reason;
        core::FolderLock lock;
        EXPECT_EQ(lock.acquire(path, &reason), core::FolderLock::Result::Failed) << path.toStdString();
        EXPECT_FALSE(reason.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("target"))));
}

TEST(FolderLock, AWorkingFolderThatDoesNotExistOrIsNoFolderIsNamed)
{
    struct Case {
        const char* name;
        // A plain function pointer suffices because the lambdas capture nothing. An ASSERT that
        // fails inside one leaves only that lambda, not the test.
        void (*make)(const QString& path);
        const char* said; // after the folder's name
    };
    const Case cases[] = {
        {"missing", [](const QString&) {}, "不存在"},
        {"a file",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         "不是文件夹"},
        {"a FIFO", [](const QString& path) { ASSERT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0); },
         "不是文件夹"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("gone"));
        c.make(folder);
        ConsoleFixture f(true, folder);
        f.load();
        const QString said = f.notices();
        EXPECT_FALSE(said.contains(QStringLiteral("另一个控制台")));
        // The two-argument arg fills both places in one pass, so a percent sign in the folder's
        // path is not taken for a placeholder.
        EXPECT_TRUE(said.contains(
            QStringLiteral("工作文件夹%1%2，本次工作记录没有备份").arg(folder, QString::fromUtf8(c.said))))
            << said.toStdString();
    }
}

} // namespace
