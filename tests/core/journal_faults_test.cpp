// The journal when things go wrong: a kill in the middle of an export, a full disk, a journal
// that is a symbolic link, a journal of a gigabyte.

#include "core/console_controller.h"
#include "files/regular_file.h"
#include "log/log_journal.h"
#include "support/console_fixture.h"
#include "support/read_file.h"
#include "text/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include <unistd.h>

using testing_support::ConsoleFixture;

namespace {

using testing_support::readFile;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString logPath(const QString& dir)
{
    return QDir(dir).filePath(QStringLiteral("LOG.txt"));
}

QString journalPath(const QString& dir)
{
    return core::LogJournal::journalPath(dir);
}

int blocks(const QByteArray& log)
{
    return int(log.count(text::toGbk(QStringLiteral("导出数据\r\n"))));
}

// Faults the file layer simulates for one test.
struct SimulatedFaults {
    explicit SimulatedFaults(const core::RegularFile::Faults& faults) { core::RegularFile::simulate(faults); }
    ~SimulatedFaults() { core::RegularFile::simulate({}); }
};

const QString kNoSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));

// ---------------------------------------------------------------- an export cut short

struct CutCase {
    const char* name;
    double kept; // share of the block that reached LOG.txt before the kill
    bool recovered;
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExportCutShort : public testing::TestWithParam<CutCase> {};

// A close that is killed after it began to append its block leaves LOG.txt holding all of the
// block, part of it or none, and the journal still there: the next start completes the block,
// once.
TEST_P(ExportCutShort, TheNextStartLeavesTheBlockInLogOnce)
{
    QTemporaryDir dir;
    const QByteArray before = text::toGbk(QStringLiteral("导出数据\r\n早先的一行\r\n\r\n"));
    writeFile(logPath(dir.path()), before);
    QByteArray whole;
    {
        ConsoleFixture first(true, dir.path());
        first.load();
        first.controller().Command7_Click();
        first.controller().appendLogLine(QStringLiteral("<---- 返回：41  接收成功"));
        // The journal cannot be removed: as if the kill came right after the append.
        const SimulatedFaults faults({std::nullopt, true});
        first.controller().Form_Unload();
        ASSERT_TRUE(first.w.messages.shown.isEmpty());
        whole = readFile(logPath(dir.path()));
        ASSERT_TRUE(QFile::exists(journalPath(dir.path())));
    }
    ASSERT_EQ(blocks(whole), 2);
    const qint64 blockLength = whole.size() - before.size();
    QFile::resize(logPath(dir.path()), before.size() + qint64(blockLength * GetParam().kept));

    ConsoleFixture next(true, dir.path());
    next.load();
    EXPECT_EQ(readFile(logPath(dir.path())), whole);
    EXPECT_EQ(next.noticed(QStringLiteral("上次运行未正常关闭")), GetParam().recovered);
    next.controller().Form_Unload();
    EXPECT_EQ(blocks(readFile(logPath(dir.path()))), 3);
    EXPECT_FALSE(QFile::exists(journalPath(dir.path())));
}

INSTANTIATE_TEST_SUITE_P(Journal, ExportCutShort,
                         testing::Values(CutCase{"WholeBlockArrived", 1.0, false},
                                         CutCase{"HalfTheBlockArrived", 0.5, true},
                                         CutCase{"NothingArrived", 0.0, true}),
                         [](const testing::TestParamInfo<CutCase>& info) {
                             return std::string(info.param.name);
                         });

// A real full disk: a tmpfs of 64 KiB in a mount namespace of the child's own, with 4 KiB free
// at the close of a 13 KB log. Needs root (and unshare); the simulated disk covers the rest.
TEST(Journal, ARealFullDiskAtCloseLeavesLogAsItWas)
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        GTEST_SKIP() << "mounting a small tmpfs needs root and unshare";
    QTemporaryDir dir;
    QProcess child;
    child.start(
        QStringLiteral("unshare"),
        {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
         QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$1\" && head -c 40960 /dev/zero > \"$1/LOG.txt\" "
                        "&& exec \"$2\" \"$1\" close 330"),
         QStringLiteral("sh"), dir.path(),
         QCoreApplication::applicationDirPath() + QStringLiteral("/core_journal_child")});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString said = QString::fromLocal8Bit(child.readAllStandardOutput());
    if (child.exitCode() != 0 && !said.contains(QStringLiteral("size")))
        GTEST_SKIP() << "no tmpfs could be mounted here: " << child.readAllStandardError().toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("size 40960\n"))) << said.toStdString();
    EXPECT_TRUE(said.contains(kNoSpace)) << said.toStdString();
}

// A real kill at the exact moment: strace sends SIGKILL when the closing console makes the
// system call named.
struct KillCase {
    const char* name;
    QStringList strace; // what to trace and kill at; %1 is LOG.txt
};

void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExportKilled : public testing::TestWithParam<KillCase> {};

TEST_P(ExportKilled, TheNextStartLeavesTheBlockInLogOnce)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "no strace to kill at a system call";
    QTemporaryDir dir;
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("-qq")};
    for (const QString& a : GetParam().strace)
        arguments << a.arg(logPath(dir.path()));
    arguments << QCoreApplication::applicationDirPath() + QStringLiteral("/core_journal_child") << dir.path()
              << QStringLiteral("close") << QStringLiteral("3");
    QProcess child;
    child.start(strace, arguments);
    ASSERT_TRUE(child.waitForFinished(30000));
    if (!QFile::exists(journalPath(dir.path())))
        GTEST_SKIP() << "strace could not trace here: " << child.readAllStandardError().toStdString();
    ASSERT_FALSE(child.readAllStandardOutput().contains("size")) << "the close was not killed";

    ConsoleFixture next(true, dir.path());
    next.load();
    const QByteArray log = readFile(logPath(dir.path()));
    EXPECT_EQ(blocks(log), 1);
    EXPECT_EQ(log.count("FD 00 01 02"), 3);
    next.controller().Form_Unload();
    EXPECT_EQ(blocks(readFile(logPath(dir.path()))), 2);
    EXPECT_FALSE(QFile::exists(journalPath(dir.path())));
}

INSTANTIATE_TEST_SUITE_P(
    Journal, ExportKilled,
    testing::Values(KillCase{"BeforeTheBlockIsWritten",
                             {QStringLiteral("-P"), QStringLiteral("%1"), QStringLiteral("-e"),
                              QStringLiteral("trace=write,pwrite64"), QStringLiteral("-e"),
                              QStringLiteral("inject=write,pwrite64:signal=SIGKILL")}},
                    KillCase{"BeforeTheJournalIsRemoved",
                             {QStringLiteral("-e"), QStringLiteral("trace=unlink,unlinkat"),
                              QStringLiteral("-e"),
                              QStringLiteral("inject=unlink,unlinkat:signal=SIGKILL")}}),
    [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a full disk in the session

// Fifty frames logged while the disk is full.
void logWhileTheDiskIsFull(ConsoleFixture& f)
{
    f.load();
    f.controller().Command7_Click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return core::LogJournal::logBytes(journalPath(f.workDir())).contains("FD 00 01 02"); }));
    core::RegularFile::simulate({qint64(0), false});
    for (int i = 0; i < 50; ++i)
        f.controller().Command8_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.noticed(QStringLiteral("工作记录备份无法写入")); }));
    EXPECT_TRUE(f.noticed(kNoSpace));
}

TEST(Journal, WhatAFullDiskRefusedIsWrittenOnceThereIsSpace)
{
    ConsoleFixture f;
    const SimulatedFaults noFaults({});
    logWhileTheDiskIsFull(f);
    core::RegularFile::simulate({qint64(1 << 20), false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.noticed(QStringLiteral("工作记录备份已补写完整")); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return core::LogJournal::logBytes(journalPath(f.workDir())) ==
                   text::toGbk(f.controller().logText());
        },
        3000));
    EXPECT_EQ(core::LogJournal::logBytes(journalPath(f.workDir())).count("FD 00 01 03"), 50);
}

TEST(Journal, ARunKilledWhileTheDiskWasFullIsRecoveredAsIncomplete)
{
    QTemporaryDir dir;
    {
        const SimulatedFaults noFaults({}); // undone after the console is gone
        ConsoleFixture killed(true, dir.path());
        logWhileTheDiskIsFull(killed);
        // Destroyed without a close, as by a kill; the disk stays full to the end.
    }
    ConsoleFixture next(true, dir.path());
    next.load();
    EXPECT_TRUE(next.noticed(QStringLiteral("补写的工作记录不完整")));
    const QByteArray log = readFile(logPath(dir.path()));
    EXPECT_EQ(blocks(log), 1);
    EXPECT_TRUE(log.contains("----> FD 00 01 02 \r\n"));
    // No line is spliced: what reached the journal ends where a line ends.
    EXPECT_TRUE(log.endsWith("\r\n\r\n"));
}

// ---------------------------------------------------------------- a journal that is a link

struct LinkCase {
    const char* name;
    bool symbolic;
    const char* noticed;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkedJournal : public testing::TestWithParam<LinkCase> {};

// Another program's file under the journal's name is neither read nor changed, and named.
TEST_P(LinkedJournal, IsLeftAloneAndNamed)
{
    QTemporaryDir dir;
    const QString other = QDir(dir.path()).filePath(QStringLiteral("other.txt"));
    const QByteArray otherBytes = "another program's file\n";
    writeFile(other, otherBytes);
    const QByteArray to = QFile::encodeName(journalPath(dir.path()));
    ASSERT_EQ(GetParam().symbolic ? ::symlink(QFile::encodeName(other).constData(), to.constData())
                                  : ::link(QFile::encodeName(other).constData(), to.constData()),
              0);

    ConsoleFixture f(true, dir.path());
    f.load();
    EXPECT_TRUE(f.noticed(QString::fromUtf8(GetParam().noticed))) << f.notices().toStdString();
    EXPECT_FALSE(QFile::exists(logPath(dir.path())));
    f.controller().Command7_Click();
    f.controller().Form_Unload();

    EXPECT_EQ(readFile(other), otherBytes);
    EXPECT_EQ(readFile(journalPath(dir.path())), otherBytes);
    EXPECT_EQ(QFileInfo(journalPath(dir.path())).isSymLink(), GetParam().symbolic);
    if (GetParam().symbolic) {
        EXPECT_EQ(QFileInfo(journalPath(dir.path())).symLinkTarget(), other);
    }
    const QByteArray exported = readFile(logPath(dir.path()));
    EXPECT_EQ(blocks(exported), 1);
    EXPECT_TRUE(exported.contains("----> FD 00 01 02 \r\n"));
    EXPECT_FALSE(exported.contains(otherBytes));
}

INSTANTIATE_TEST_SUITE_P(Journal, LinkedJournal,
                         testing::Values(LinkCase{"SymbolicLink", true, "LOG.txt.journal是符号链接"},
                                         LinkCase{"HardLink", false, "LOG.txt.journal是硬链接"}),
                         [](const testing::TestParamInfo<LinkCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- a large journal

TEST(Journal, ALargeJournalIsRecoveredAfterTheStartUpAndTheSessionJournalFollows)
{
    QTemporaryDir dir;
    QByteArray left;
    const QByteArray line = text::toGbk(QStringLiteral("<---- 返回：41  接收成功\r\n"));
    while (left.size() < (9 << 20))
        left += line;
    writeFile(journalPath(dir.path()), left);

    ConsoleFixture f(true, dir.path());
    f.load();
    EXPECT_TRUE(f.noticed(QStringLiteral("正在从日志备份补写")));
    f.controller().Command7_Click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return f.noticed(QStringLiteral("已从日志备份补写到LOG.txt")); }, 20000));
    EXPECT_EQ(readFile(logPath(dir.path())), text::toGbk(QStringLiteral("导出数据\r\n")) + left + "\r\n");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return core::LogJournal::logBytes(journalPath(dir.path())) ==
                   text::toGbk(f.controller().logText());
        },
        3000));
}

// A journal far larger than the memory the process may take is recovered whole.
TEST(Journal, AJournalLargerThanTheMemoryAllowedIsRecoveredWhole)
{
    QTemporaryDir dir;
    QProcess child;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/core_journal_child");
    child.start(program, {dir.path()});
    ASSERT_TRUE(child.waitForStarted(5000));
    ASSERT_TRUE(child.waitForReadyRead(10000));
    ASSERT_EQ(child.readAll().trimmed(), "ready");
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(5000));
    // The journal grows to 512 MiB (a sparse file: the disk is not filled to make it).
    const QByteArray logged = core::LogJournal::logBytes(journalPath(dir.path()));
    ASSERT_TRUE(logged.contains("FD 00 01 03"));
    const qint64 header = QFileInfo(journalPath(dir.path())).size() - logged.size();
    constexpr qint64 kSize = qint64(512) << 20;
    ASSERT_TRUE(QFile::resize(journalPath(dir.path()), kSize));

    QProcess recovering;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("1"));
    recovering.setProcessEnvironment(env);
    recovering.start(program, {dir.path(), QStringLiteral("recover"), QStringLiteral("256")});
    ASSERT_TRUE(recovering.waitForFinished(120000));
    const QByteArray said = recovering.readAllStandardOutput().trimmed();
    if (said == "skip")
        GTEST_SKIP() << "a memory limit cannot be set under the sanitizers";
    ASSERT_EQ(recovering.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(said, "recovered");
    const QByteArray prefix = text::toGbk(QStringLiteral("导出数据\r\n"));
    EXPECT_EQ(QFileInfo(logPath(dir.path())).size(), prefix.size() + (kSize - header) + 2);
    QFile log(logPath(dir.path()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.read(prefix.size() + logged.size()), prefix + logged);
    log.seek(log.size() - 4);
    EXPECT_EQ(log.read(4), QByteArray("\0\0\r\n", 4));
}

// A log larger than the memory the process has left is exported whole at the close: the block
// goes out of the store a piece at a time, never held whole (the text, its code page 936 bytes).
TEST(Journal, ALogLargerThanTheMemoryLeftIsExportedWholeAtTheClose)
{
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/core_journal_child"),
                {dir.path(), QStringLiteral("close-within"), QStringLiteral("32")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray said = child.readAllStandardOutput().trimmed();
    if (said == "skip")
        GTEST_SKIP() << "a memory limit cannot be set under the sanitizers";
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(said.startsWith("closed\n")) << said.toStdString();
    EXPECT_FALSE(QString::fromUtf8(said).contains(QStringLiteral("工作记录"))) << said.toStdString();
    const QByteArray line = QByteArray(4000, 'A') + "\r\n";
    const QByteArray log = readFile(logPath(dir.path()));
    EXPECT_EQ(blocks(log), 1);
    EXPECT_GE(log.size(), 16 * 1024 * line.size());
    EXPECT_TRUE(log.startsWith(text::toGbk(QStringLiteral("导出数据\r\n"))));
    EXPECT_TRUE(log.endsWith(line + "\r\n"));
    EXPECT_FALSE(QFile::exists(journalPath(dir.path())));
}

} // namespace
