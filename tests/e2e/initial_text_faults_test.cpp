// Initial texts that are not what they should be: what has taken the file's name instead of a
// file, a file too large to read, a line too long to lay out. The console comes up at once,
// never reads more than the limit, and says what it left out.

#include "core/console_controller.h"
#include "core/initial_text.h"
#include "support/console_fixture.h"
#include "text/gbk.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using testing_support::ConsoleFixture;

namespace {

// Places unsuitable things under the initial text's name, loads the console and compares the text
// box and the notices with what the limits allow. What is not a regular file, or is too large,
// leaves the box empty; a text with too long a line or too many lines is loaded up to that point
// and the number of characters left out is named. A fresh fixture serves each case, and the file
// is put in place before load(), which reads it. The last test stays exactly on the line limit to
// show that nothing is cut there.
const QString kName = QStringLiteral("初始默认文本.txt");

QString initialTextPath(const ConsoleFixture& f)
{
    return QDir(f.workDir()).filePath(kName);
}

// False also for a short write. The file closes on return, so the console finds the complete
// content.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct Special {
    const char* name;
    std::function<bool(const QString& path)> make;
    const char* said; // in the line the console logs
};

TEST(InitialTextFaults, SomethingElseThanAFileIsNotReadAndNamed)
{
    const Special cases[] = {
        {"a FIFO (opening it would wait for a writer)",
         [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; }, "命名管道"},
        {"a link to /dev/zero (it never ends)",
         [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); }, "字符设备"},
        {"a folder", [](const QString& p) { return QDir().mkdir(p); }, "文件夹"},
        {"a socket (it cannot even be opened)",
         [](const QString& p) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const QByteArray name = QFile::encodeName(p);
             // The path has to be shorter than sun_path, which leaves a zero byte at its end from
             // the cleared address; a longer temporary path makes the case fail in its setup.
             if (s < 0 || size_t(name.size()) >= sizeof address.sun_path)
                 return false;
             std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
             // Binding is what creates the socket file under that name; no one has to listen on
             // it.
             const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(s); // the socket file stays behind
             return bound;
         },
         "套接字"},
    };
    for (const Special& c : cases) {
        ConsoleFixture f;
        ASSERT_TRUE(c.make(initialTextPath(f))) << c.name;
        f.load();
        EXPECT_EQ(f.w.Text3.text(), QString()) << c.name;
        // The notice names the kind of thing found. For the link that is the character device it
        // leads to, not the link.
        EXPECT_TRUE(
            f.notices().contains(QStringLiteral("初始文本文件初始默认文本.txt是%1，不是普通文件，未读取")
                                     .arg(QString::fromUtf8(c.said))))
            << c.name << " " << f.notices().toStdString();
        EXPECT_TRUE(f.w.messages.shown.isEmpty()) << c.name;
        f.controller().Command7_Click(); // the console works on
        EXPECT_TRUE(f.link.written().endsWith(QByteArray::fromHex("FD000102"))) << c.name;
    }
}

TEST(InitialTextFaults, AFileBeyondTheLimitIsNotReadAndNamed)
{
    // Sparse: a size of gigabytes that takes no room on the disk.
    for (const qint64 size : {core::kMaxInitialTextBytes + 1, qint64(3) << 30}) {
        ConsoleFixture f;
        QFile file(initialTextPath(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The sizes are one byte over the limit, 67108865, which is the smallest that must be
        // refused, and 3221225472, which does not fit a 32-bit integer and would show up wrong in
        // the notice if cut down to one.
        ASSERT_TRUE(file.resize(size));
        file.close();
        f.load();
        EXPECT_EQ(f.w.Text3.text(), QString());
        EXPECT_TRUE(f.notices().contains(
            QStringLiteral("初始文本文件初始默认文本.txt有%1字节，超过64 MiB的上限，未读取").arg(size)))
            << f.notices().toStdString();
    }
}

TEST(InitialTextFaults, LinksAreFollowedToReadButNeverToCreate)
{
    ConsoleFixture f;
    const QString target = QDir(f.m_dir.path()).filePath(QStringLiteral("elsewhere.txt"));
    ASSERT_TRUE(writeFile(target, text::toGbk(QStringLiteral("你好"))));
    ASSERT_TRUE(QFile::link(target, initialTextPath(f)));
    f.load();
    EXPECT_EQ(f.w.Text3.text(), QStringLiteral("你好"));

    // A link to nothing: the file it names is not created behind it.
    ConsoleFixture g;
    const QString nowhere = QDir(g.m_dir.path()).filePath(QStringLiteral("nowhere.txt"));
    // The target does not exist, yet the link takes up the name; creating the text through it
    // would put a file at a place the user did not choose.
    ASSERT_TRUE(QFile::link(nowhere, initialTextPath(g)));
    g.load();
    EXPECT_EQ(g.w.Text3.text(), QString());
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_TRUE(g.notices().contains(QStringLiteral("无法读取或创建初始文本文件")));
}

struct LongText {
    const char* name;
    QByteArray bytes;
    qsizetype loaded;   // characters the box takes from the start of the text
    const char* notice; // the line saying what was left out
};

TEST(InitialTextFaults, ALineTooLongIsLoadedUpToTheLineLimitAndTheRestNamed)
{
    // Counts are in characters after line breaks have become \r\n. In the third case "ab" and "cd"
    // with their breaks make 8, the long line adds 10000, and what is left is 20000 x, one break
    // of 2 and the 4 letters of "last": 20006.
    const LongText cases[] = {
        {"8 MB on one line", QByteArray(8'000'000, 'a'), core::kMaxLoadedLineLength,
         "初始文本第1行超过10000个字符，发送文本框只载入到该行第10000个字符为止，其后7990000个字符未载入"},
        {"100 KB of NUL bytes", QByteArray(100'000, '\0'), core::kMaxLoadedLineLength,
         "初始文本第1行超过10000个字符，发送文本框只载入到该行第10000个字符为止，其后90000个字符未载入"},
        {"short lines, then a long one", "ab\ncd\n" + QByteArray(30'000, 'x') + "\nlast",
         8 + core::kMaxLoadedLineLength,
         "初始文本第3行超过10000个字符，发送文本框只载入到该行第10000个字符为止，其后20006个字符未载入"},
    };
    for (const LongText& c : cases) {
        ConsoleFixture f;
        ASSERT_TRUE(writeFile(initialTextPath(f), c.bytes));
        f.load();
        // The expected text goes through the same decoding and line break conversion as the counts
        // assume, so the cut falls at the same character.
        const QString whole = core::normalizeLineBreaks(text::fromGbk(c.bytes));
        EXPECT_EQ(f.w.Text3.text(), whole.left(c.loaded)) << c.name;
        EXPECT_TRUE(f.notices().contains(QString::fromUtf8(c.notice)))
            << c.name << " " << f.notices().left(300).toStdString();
    }
}

TEST(InitialTextFaults, TooManyLinesAreLoadedUpToTheLineLimit)
{
    ConsoleFixture f;
    // 2000010 breaks are written. The first 2000000 lines have 1999999 breaks between them, so 11
    // remain, and at two characters each they are the 22 the notice names.
    ASSERT_TRUE(writeFile(initialTextPath(f), QByteArray(core::kMaxLoadedLines + 10, '\n')));
    f.load();
    EXPECT_EQ(f.w.Text3.text().count(QStringLiteral("\r\n")), core::kMaxLoadedLines - 1);
    EXPECT_TRUE(f.notices().contains(
        QStringLiteral("初始文本超过2000000行，发送文本框只载入了前2000000行，其后22个字符未载入")));
}

TEST(InitialTextFaults, ATextWithinTheBoundsIsLoadedWhole)
{
    ConsoleFixture f;
    // Both lines have exactly the permitted length: the limit is inclusive, the break does not
    // count towards it, and it applies to each line, not to the sum.
    const QByteArray line = QByteArray(core::kMaxLoadedLineLength, 'y');
    ASSERT_TRUE(writeFile(initialTextPath(f), line + "\r\n" + line));
    f.load();
    EXPECT_EQ(f.w.Text3.text(), QString::fromLatin1(line + "\r\n" + line));
    // The part of the wording shared by the notices about cut texts, so neither kind may appear.
    EXPECT_FALSE(f.notices().contains(QStringLiteral("未载入")));
}

} // namespace
