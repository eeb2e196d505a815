// Standard input read line by line: a line without end is handed on in pieces of bounded size,
// each cut between two characters, so that reading /dev/zero or a huge file without line breaks
// neither grows without bound nor splits a character.

#include "say/input_lines.h"
#include "text/gbk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using namespace say;

namespace {

struct Read {
    QStringList lines;
    QList<int> badLines;
};

// Feeds `input` through a pipe on a thread of its own and collects what the reader hands on.
Read readAll(const QByteArray& input, InputEncoding encoding)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        for (qsizetype at = 0; at < input.size();) {
            const ssize_t n = ::write(fds[1], input.constData() + at, size_t(input.size() - at));
            if (n <= 0)
                break;
            at += n;
        }
        ::close(fds[1]);
    });
    Read read;
    bool ended = false;
    InputLines lines(fds[0], encoding);
    QObject::connect(&lines, &InputLines::line, [&](const QString& text) { read.lines << text; });
    QObject::connect(&lines, &InputLines::badLine, [&](int number) { read.badLines << number; });
    QObject::connect(&lines, &InputLines::ended, [&] { ended = true; });
    lines.start();
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    writer.join();
    ::close(fds[0]);
    return read;
}

QByteArray encode(const QString& text, InputEncoding encoding)
{
    return encoding == InputEncoding::Gbk ? text::toGbk(text) : text.toUtf8();
}

} // namespace

TEST(InputLines, ALineWithoutEndComesInBoundedPiecesCutBetweenCharacters)
{
    struct Case {
        const char* name;
        InputEncoding encoding;
        QString line;
    };
    // Lengths chosen so that a piece boundary falls inside a character of two or three bytes,
    // and, in GBK, between a lead byte and a trail byte that looks like ASCII ("丂" is 81 40).
    const QString chinese = QStringLiteral("你好").repeated(InputLines::kMaxPieceBytes / 3 + 1);
    const Case cases[] = {
        {"UTF-8, three-byte characters", InputEncoding::Utf8, QStringLiteral("a") + chinese},
        {"UTF-8, shifted by one", InputEncoding::Utf8, QStringLiteral("ab") + chinese},
        {"GBK, two-byte characters", InputEncoding::Gbk, QStringLiteral("a") + chinese},
        {"GBK, trail bytes in the ASCII range", InputEncoding::Gbk,
         QStringLiteral("a") + QStringLiteral("丂").repeated(InputLines::kMaxPieceBytes / 2 + 7)},
        {"ASCII", InputEncoding::Utf8, QString(2 * InputLines::kMaxPieceBytes + 5, QLatin1Char('x'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray input = encode(c.line, c.encoding) + "\nnext\n";
        const Read read = readAll(input, c.encoding);
        ASSERT_GE(read.lines.size(), 3);
        EXPECT_EQ(read.lines.last(), QStringLiteral("next"));
        const QStringList pieces = read.lines.mid(0, read.lines.size() - 1);
        EXPECT_EQ(pieces.join(QString()), c.line);
        for (const QString& piece : pieces)
            EXPECT_LE(encode(piece, c.encoding).size(), InputLines::kMaxPieceBytes);
        EXPECT_TRUE(read.badLines.isEmpty()) << read.badLines.first();
    }
}

TEST(InputLines, ABadByteIsNamedByTheLineItIsOnWhateverPieceHoldsIt)
{
    // Line 1 is long and valid, line 2 long with a bad byte at its end, line 3 short.
    const QByteArray longLine(InputLines::kMaxPieceBytes + 10, 'x');
    const QByteArray input = longLine + '\n' + longLine + "\xff\n" + "ok\n";
    const Read read = readAll(input, InputEncoding::Utf8);
    EXPECT_EQ(read.badLines, QList<int>{2});
    EXPECT_EQ(read.lines.last(), QStringLiteral("ok"));
}
