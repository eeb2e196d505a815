// The console program in the user's language: its notices about the files it could not use are
// whole sentences in English when LANGUAGE/LANG say English, in Chinese otherwise — the kind of
// file (a FIFO where a file is meant) included, never a Chinese word inside an English sentence.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

// Starts the console program once per language case with a FIFO under the name of its settings
// file and another under the name of its initial text file, then checks its standard error. A case
// pairs values for LANG and LANGUAGE with the two sentences expected for them. Both FIFOs have to
// exist before the process starts, and the XDG folders in its environment lead it to the temporary
// tree. The test gathers output until the initial text notice has come, ends the program with
// SIGTERM and counts both notices as complete lines.
struct LanguageCase {
    const char* lang;
    const char* language;
    const char* settingsNotice;    // %1: the settings file
    const char* initialTextNotice; // the initial text file is named as it is, 初始默认文本.txt
};

class ConsoleLanguage : public testing::TestWithParam<LanguageCase> {};

TEST_P(ConsoleLanguage, TheNoticesOfAFifoWhereAFileIsMeantAreWholeSentences)
{
    const LanguageCase& c = GetParam();
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("config/tqx-console"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString settings = QDir(folder).filePath(QStringLiteral("tqx-console.conf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(settings), 0644), 0);
    const QString work = QDir(dir.path()).filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(work).filePath(QStringLiteral("初始默认文本.txt"))), 0644), 0);

    QProcess console;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(dir.path()).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(dir.path()).filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
    env.insert(QStringLiteral("LANGUAGE"), QString::fromLatin1(c.language));
    // Both outrank LANG in the POSIX locale rules: a value inherited from the machine running the
    // tests would choose the language in place of the case.
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    console.setProcessEnvironment(env);
    console.start(QStringLiteral(TQX_CONSOLE_PATH),
                  {QStringLiteral("--workdir"), work, QStringLiteral("--emulator")});
    ASSERT_TRUE(console.waitForStarted(5000));
    const QString settingsNotice = QString::fromUtf8(c.settingsNotice).arg(settings);
    const QString initialTextNotice = QString::fromUtf8(c.initialTextNotice);
    // Each read drains the channel, so err keeps what earlier polls took and the search covers all
    // of it. A timeout is not checked here: the counts below then fail and print what did arrive.
    QString err;
    (void)QTest::qWaitFor(
        [&] {
            err += QString::fromUtf8(console.readAllStandardError());
            return err.contains(initialTextNotice);
        },
        10000);
    ::kill(pid_t(console.processId()), SIGTERM);
    // A console that ignores SIGTERM is killed, so that none outlives the test and its temporary
    // folder.
    if (!console.waitForFinished(10000))
        console.kill();
    console.waitForFinished(5000);
    // Takes in what was written after the last poll, so a notice repeated on the way out is
    // counted too.
    err += QString::fromUtf8(console.readAllStandardError());
    // The prefix and the line break belong to the searched text: a sentence with something added
    // at either end does not match, and a count of 1 also rules out a repetition.
    EXPECT_EQ(err.count(QStringLiteral("tqx-console: ") + settingsNotice + u'\n'), 1) << err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("tqx-console: ") + initialTextNotice + u'\n'), 1) << err.toStdString();
}

constexpr const char* kEnglishSettings =
    "The settings file %1 is a named pipe (FIFO), not a regular file; it was "
    "not read, the defaults are used, and this run's settings will not be saved";
constexpr const char* kEnglishInitialText =
    "The initial text file 初始默认文本.txt is a named pipe (FIFO), not a regular file; it was not read";
constexpr const char* kChineseSettings =
    "设置文件%1是命名管道，不是普通文件，未读取，使用默认设置；本次运行的设置不会保存";
constexpr const char* kChineseInitialText = "初始文本文件初始默认文本.txt是命名管道，不是普通文件，未读取";

// The two C.UTF-8 cases differ in LANGUAGE alone: en_GB is enough for English, an empty value
// gives Chinese. German stands for a language that is neither of the two and gets Chinese.
INSTANTIATE_TEST_SUITE_P(
    Languages, ConsoleLanguage,
    testing::Values(LanguageCase{"en_US.UTF-8", "", kEnglishSettings, kEnglishInitialText},
                    LanguageCase{"C.UTF-8", "en_GB", kEnglishSettings, kEnglishInitialText},
                    LanguageCase{"C.UTF-8", "", kChineseSettings, kChineseInitialText},
                    LanguageCase{"zh_CN.UTF-8", "", kChineseSettings, kChineseInitialText},
                    LanguageCase{"de_DE.UTF-8", "", kChineseSettings, kChineseInitialText}),
    [](const testing::TestParamInfo<LanguageCase>& info) {
        // Google Test takes only letters, digits and underscores here, and names must differ:
        // C.UTF-8 becomes C_UTF_8_ with an empty LANGUAGE and C_UTF_8_en_GB with the other.
        std::string name = std::string(info.param.lang) + "_" + info.param.language;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

} // namespace
