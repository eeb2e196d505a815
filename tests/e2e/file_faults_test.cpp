// Files that cannot be read or written: the console says so, comes up, closes, and keeps the log.

#include "core/console_controller.h"
#include "support/console_fixture.h"
#include "support/hex_text.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

using testing_support::ConsoleFixture;

namespace {

bool isRoot()
{
    return ::geteuid() == 0;
}

QStringList fallbackFiles(const ConsoleFixture& f)
{
    return QDir(f.fallbackDir()).entryList({QStringLiteral("LOG-*.txt")}, QDir::Files);
}

TEST(FileFaults, LogOnAFullDiskIsSavedElsewhereWithAMessage)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this system";
    ConsoleFixture f;
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/dev/full"), QDir(f.workDir()).filePath(QStringLiteral("LOG.txt"))));
    f.load();
    f.controller().Command7_Click();
    f.controller().Form_Unload();
    ASSERT_EQ(f.w.messages.shown.size(), 1);
    EXPECT_TRUE(f.w.messages.shown[0].contains(QStringLiteral("工作记录无法写入")));
    EXPECT_EQ(fallbackFiles(f).size(), 1);
}

TEST(FileFaults, ReadOnlyLogIsSavedElsewhereWithAMessage)
{
    if (isRoot())
        GTEST_SKIP() << "file permissions do not bind root; the folder and full-disk cases cover this path";
    ConsoleFixture f;
    QFile log(QDir(f.workDir()).filePath(QStringLiteral("LOG.txt")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    log.setPermissions(QFileDevice::ReadOwner);
    f.load();
    f.controller().Form_Unload();
    EXPECT_EQ(f.w.messages.shown.size(), 1);
    EXPECT_EQ(fallbackFiles(f).size(), 1);
}

TEST(FileFaults, LogThatCannotBeSavedAnywhereStaysInTheJournal)
{
    QTemporaryDir dir;
    ConsoleFixture f(true, dir.path());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("LOG.txt")));
    QDir(f.fallbackDir()).removeRecursively();
    QFile blocker(f.fallbackDir()); // a file where the fallback folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.load();
    f.controller().Command7_Click();
    f.controller().Form_Unload();
    ASSERT_EQ(f.w.messages.shown.size(), 1);
    EXPECT_TRUE(f.w.messages.shown[0].contains(QStringLiteral("未能保存")));
    QFile journal(QDir(dir.path()).filePath(QStringLiteral("LOG.txt.journal")));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_TRUE(journal.readAll().contains("----> FD 00 01 02 \r\n"));
}

TEST(FileFaults, InitialTextThatCannotBeReadOrCreatedLeavesAnEmptyBox)
{
    // A folder that does not exist can be neither read nor written, for root too.
    QTemporaryDir dir;
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("gone"));
    ConsoleFixture f(true, missing);
    f.load();
    EXPECT_EQ(f.w.Text3.text(), QString());
    EXPECT_EQ(f.w.status.notices.filter(QStringLiteral("无法读取或创建初始文本文件")).size(), 1);
    EXPECT_TRUE(f.controller().logText().isEmpty());
    EXPECT_TRUE(f.w.messages.shown.isEmpty());
    f.controller().Command7_Click(); // the console works on
    EXPECT_TRUE(f.link.written().endsWith(support::fromHex("FD 00 01 02")));

    ConsoleFixture g;
    ASSERT_TRUE(QDir(g.workDir()).mkdir(QStringLiteral("初始默认文本.txt")));
    g.load();
    EXPECT_EQ(g.w.Text3.text(), QString());
}

TEST(FileFaults, ReadOnlyWorkingFolderAtStartUp)
{
    if (isRoot())
        GTEST_SKIP() << "folder permissions do not bind root; the missing-folder case covers this path";
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ConsoleFixture f(true, dir.path());
    f.load();
    EXPECT_EQ(f.w.Text3.text(), QString());
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(FileFaults, InitialTextThatIsNotValidGbkShowsReplacementCharacters)
{
    ConsoleFixture f;
    QFile file(QDir(f.workDir()).filePath(QStringLiteral("初始默认文本.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 你, a lead byte with no trail byte before a line break, A, and a lead byte cut off.
    file.write(support::fromHex("C4 E3 81") + "\nA" + support::fromHex("BA"));
    file.close();
    f.load();
    const QString text = f.w.Text3.text();
    EXPECT_TRUE(text.startsWith(QChar(0x4F60))) << text.toStdString();
    EXPECT_TRUE(text.contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nA")));
    EXPECT_EQ(text.count(QChar::ReplacementCharacter), 2);
}

} // namespace
