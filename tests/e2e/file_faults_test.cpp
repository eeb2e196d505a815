// Files that cannot be read or written: the console says so, comes up, closes, and keeps the log.

#include "core/console_controller.h"
#include "files/regular_file.h"
#include "log/log_export.h"
#include "log/log_journal.h"
#include "support/console_fixture.h"
#include "support/hex_text.h"
#include "support/read_file.h"
#include "text/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using testing_support::ConsoleFixture;

namespace {

// Root passes permission checks whatever the mode bits say, so tests that set up a fault with
// those bits ask here first and skip. The effective user is the one the system checks.
bool isRoot()
{
    return ::geteuid() == 0;
}

// Gives bare file names, so a caller that reads one joins it to fallbackDir() again. A folder that
// does not exist gives an empty list, the same as an empty folder.
QStringList fallbackFiles(const ConsoleFixture& f)
{
    return QDir(f.fallbackDir()).entryList({QStringLiteral("LOG-*.txt")}, QDir::Files);
}

// Faults the file layer simulates for one test.
struct SimulatedFaults {
    // simulate() is static, so the faults hold for the whole process and not for one console. The
    // destructor puts back the default Faults; without it they would reach every later test in the
    // run.
    explicit SimulatedFaults(const core::RegularFile::Faults& faults) { core::RegularFile::simulate(faults); }
    ~SimulatedFaults() { core::RegularFile::simulate({}); }
};

using testing_support::readFile;

QString logPath(const ConsoleFixture& f)
{
    return QDir(f.workDir()).filePath(QStringLiteral("LOG.txt"));
}

// 4 KB free at the close of a 13 KB log: LOG.txt is left as it was, the reason is named, and the
// next start appends the whole block on a line of its own.
TEST(FileFaults, AFullDiskAtCloseLeavesLogAsItWasAndNamesTheReason)
{
    // The test owns the folder, not the fixture, so that the second console below starts on the
    // LOG.txt and journal the first one left.
    QTemporaryDir dir;
    ConsoleFixture f(true, dir.path());
    const QByteArray before = text::toGbk(QStringLiteral("导出数据\r\n早先的一行\r\n\r\n"));
    {
        QFile log(logPath(f));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(before);
    }
    f.load();
    // Each press logs a stop frame. The 330 presses must give more than 13000 bytes in GBK, about
    // 40 a press, so that the block is far larger than the 4096 bytes left free.
    for (int i = 0; i < 330; ++i)
        f.controller().Command7_Click();
    const QString text = f.controller().logText();
    ASSERT_GT(text::toGbk(text).size(), 13000);
    // The journal may lag behind the text in the window. The close is tried only once the journal
    // holds every byte, because the next start has to restore the full text.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return core::LogJournal::logBytes(core::LogJournal::journalPath(f.workDir())) ==
                   text::toGbk(text);
        },
        5000));
    {
        // The inner block ends the simulated fault right after the close. The next console must be
        // able to write.
        const SimulatedFaults fourKilobytes({qint64(4096), false});
        f.controller().Form_Unload();
    }
    ASSERT_EQ(f.w.messages.shown.size(), 1);
    const QString message = f.w.messages.shown[0];
    // The expected words come from the system's own strerror, so the check holds in whatever
    // language the machine reports errors.
    EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Unknown error")));
    EXPECT_EQ(readFile(logPath(f)), before);
    EXPECT_TRUE(fallbackFiles(f).isEmpty());

    ConsoleFixture next(true, dir.path());
    next.load();
    // An exact comparison: the old bytes, then one block. A lost tail, a second copy or a leftover
    // of the failed attempt would each show.
    EXPECT_EQ(readFile(logPath(f)), before + core::exportBlock(text));
}

struct SpecialCase {
    const char* name;
    // Puts the special file at the given path; false means that the set-up failed, and the test
    // stops there.
    std::function<bool(const QString& path)> make;
    const char* reason; // as the message names it
};

// googletest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const SpecialCase& c, std::ostream* os)
{
    *os << c.name;
}

// Opening a FIFO normally waits for the other end, and no test here opens that end. A console that
// opened it in the plain way would hang.
bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

// A link is never followed, also to a regular file: the block would land in whatever file the
// link names.
const SpecialCase kSpecialFiles[] = {
    {"Fifo", makeFifo, "不是普通文件"},
    {"LinkToDevNull", [](const QString& path) { return QFile::link(QStringLiteral("/dev/null"), path); },
     "是符号链接，不跟随"},
    {"LinkToDevFull", [](const QString& path) { return QFile::link(QStringLiteral("/dev/full"), path); },
     "是符号链接，不跟随"},
    {"LinkToARegularFile",
     [](const QString& path) {
         // The target lies beside the link and holds five known bytes, so anything written through
         // the link shows up as a change to "kept\n".
         const QString target = path + QStringLiteral(".elsewhere");
         QFile other(target);
         return other.open(QIODevice::WriteOnly) && other.write("kept\n") == 5 && other.flush() &&
                QFile::link(target, path);
     },
     "是符号链接，不跟随"},
};

class SpecialLog : public testing::TestWithParam<SpecialCase> {};

// The close neither blocks nor writes into the special file; the log goes to the fallback file.
TEST_P(SpecialLog, IsRefusedAndTheLogSavedElsewhereWithAMessage)
{
    ConsoleFixture f;
    ASSERT_TRUE(GetParam().make(logPath(f)));
    const QFileInfo made(logPath(f));
    f.load();
    f.controller().Command7_Click();
    f.controller().Form_Unload();
    ASSERT_EQ(f.w.messages.shown.size(), 1);
    EXPECT_TRUE(f.w.messages.shown[0].contains(QStringLiteral("工作记录无法写入")));
    EXPECT_TRUE(f.w.messages.shown[0].contains(QString::fromUtf8(GetParam().reason)))
        << f.w.messages.shown[0].toStdString();
    const QStringList saved = fallbackFiles(f);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(readFile(QDir(f.fallbackDir()).filePath(saved[0])).contains("----> FD 00 01 02 \r\n"));
    const QFileInfo after(logPath(f));
    EXPECT_EQ(after.isSymLink(), made.isSymLink());
    EXPECT_EQ(after.isFile(), made.isFile());
    // Only the link to a regular file gets this far. The device targets are left out, and
    // /dev/full would supply zero bytes without end.
    if (made.isSymLink() && QFileInfo(made.symLinkTarget()).isFile()) {
        EXPECT_EQ(readFile(made.symLinkTarget()), QByteArray("kept\n"));
    }
}

// The case name becomes the end of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(FileFaults, SpecialLog, testing::ValuesIn(kSpecialFiles),
                         [](const testing::TestParamInfo<SpecialCase>& info) {
                             return std::string(info.param.name);
                         });

// The start neither blocks nor reads it; the log is exported as usual at the close.
TEST(FileFaults, AJournalThatIsAFifoIsLeftAloneAndNamed)
{
    ConsoleFixture f;
    const QString journal = core::LogJournal::journalPath(f.workDir());
    ASSERT_TRUE(makeFifo(journal));
    f.load();
    EXPECT_TRUE(f.noticed(QStringLiteral("LOG.txt.journal不是普通文件")));
    f.controller().Command7_Click();
    f.controller().Form_Unload();
    EXPECT_TRUE(f.w.messages.shown.isEmpty());
    const QByteArray log = readFile(logPath(f));
    // One heading means one exported block.
    EXPECT_EQ(log.count(text::toGbk(QStringLiteral("导出数据"))), 1);
    EXPECT_TRUE(log.contains("----> FD 00 01 02 \r\n"));
    // lstat looks at the entry without opening it, so the check cannot block on the FIFO, and it
    // would also notice a link put in its place.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(journal).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(FileFaults, ReadOnlyLogIsSavedElsewhereWithAMessage)
{
    if (isRoot())
        GTEST_SKIP() << "file permissions do not bind root; the folder and full-disk cases cover this path";
    ConsoleFixture f;
    QFile log(QDir(f.workDir()).filePath(QStringLiteral("LOG.txt")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    // The mode changes only after the empty file has been created and closed.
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
    // A folder under the log's name cannot be opened as a file, not even by root, so this case
    // needs no skip.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("LOG.txt")));
    // The folder has to go first, or the file of the same name could not be created.
    QDir(f.fallbackDir()).removeRecursively();
    QFile blocker(f.fallbackDir()); // a file where the fallback folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.load();
    f.controller().Command7_Click();
    f.controller().Form_Unload();
    ASSERT_EQ(f.w.messages.shown.size(), 1);
    EXPECT_TRUE(f.w.messages.shown[0].contains(QStringLiteral("未能保存")));
    // With LOG.txt and the fallback both blocked, the journal must still hold the frame after the
    // close.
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
    // Only the end is compared, so bytes sent earlier do not matter.
    EXPECT_TRUE(f.link.written().endsWith(support::fromHex("FD 00 01 02")));

    ConsoleFixture g;
    // Here the name exists but is a folder, so reading fails in another way than with a missing
    // path.
    ASSERT_TRUE(QDir(g.workDir()).mkdir(QStringLiteral("初始默认文本.txt")));
    g.load();
    EXPECT_EQ(g.w.Text3.text(), QString());
}

TEST(FileFaults, ReadOnlyWorkingFolderAtStartUp)
{
    if (isRoot())
        GTEST_SKIP() << "folder permissions do not bind root; the missing-folder case covers this path";
    QTemporaryDir dir;
    // Read and execute without write: the folder can be listed and entered, but no file can be
    // created in it.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ConsoleFixture f(true, dir.path());
    f.load();
    EXPECT_EQ(f.w.Text3.text(), QString());
    // Write access comes back before f and then dir are destroyed, since removing entries from the
    // folder needs it.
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
    // The line feed after 81 is no valid trail byte, so it must survive as a line break and not be
    // swallowed with the lead byte. The box shows it as CR LF.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nA")));
    // One for 81 before the line break and one for BA at the end of the file; C4 E3 decodes to
    // U+4F60 and adds none.
    EXPECT_EQ(text.count(QChar::ReplacementCharacter), 2);
}

} // namespace
