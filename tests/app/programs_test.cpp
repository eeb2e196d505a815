// The two programs from the outside: options that end without a window work where there is no
// display; a refused --time-scale is a usage error naming the range; the chip answers while
// nobody reads its log.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    bool crashed = true;
    QByteArray out;
    QByteArray err;
};

// No display of any kind: no X server, no Wayland, no platform chosen.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

ProgramRun runProgram(const char* program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(withoutDisplay());
    process.start(QString::fromLocal8Bit(program), arguments);
    ProgramRun result;
    if (!process.waitForFinished(30'000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

const char* const kPrograms[] = {TQX_CONSOLE_BIN, TQX_CHIP_SIM_BIN};

TEST(Programs, HelpAndVersionPrintAndExitWithoutADisplay)
{
    for (const char* program : kPrograms) {
        const QByteArray name = QByteArray(program).mid(QByteArray(program).lastIndexOf('/') + 1);
        const ProgramRun version = runProgram(program, {QStringLiteral("--version")});
        EXPECT_FALSE(version.crashed) << name.constData();
        EXPECT_EQ(version.exitCode, 0) << name.constData() << version.err.constData();
        EXPECT_EQ(version.out, name + " " TQX_VERSION "\n");

        const ProgramRun help = runProgram(program, {QStringLiteral("--help")});
        EXPECT_FALSE(help.crashed) << name.constData();
        EXPECT_EQ(help.exitCode, 0) << name.constData() << help.err.constData();
        EXPECT_TRUE(help.out.contains("--time-scale <factor>")) << help.out.constData();
        EXPECT_TRUE(help.out.contains("0.01 to")) << help.out.constData();
    }
}

TEST(Programs, AnUnknownOptionAMissingValueOrAStrayWordIsAUsageErrorWithoutADisplay)
{
    struct Case {
        QStringList arguments;
        const char* named; // what the one line of the error names
    };
    const Case cases[] = {
        {{QStringLiteral("--no-such-option")}, "no-such-option"},
        {{QStringLiteral("--time-scale")}, "time-scale"},
        {{QStringLiteral("emulator")}, "unexpected argument 'emulator'"},
        {{QStringLiteral("--wav-dir"), QString()}, "--wav-dir needs a folder"},
    };
    for (const char* program : kPrograms) {
        for (const Case& c : cases) {
            const ProgramRun r = runProgram(program, c.arguments);
            EXPECT_FALSE(r.crashed) << program << " " << c.named;
            EXPECT_EQ(r.exitCode, 2) << program << " " << c.named;
            EXPECT_TRUE(r.err.contains(c.named)) << r.err.constData();
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        }
    }
}

TEST(Programs, TimeScaleOutsideTheRangeIsAUsageError)
{
    const char* const refused[] = {"nan", "inf", "-inf", "1e300", "0", "-2", "0.001", "10001", "fast"};
    for (const char* program : kPrograms) {
        for (const char* value : refused) {
            QStringList arguments{QStringLiteral("--time-scale"), QString::fromLatin1(value)};
            if (program == kPrograms[0])
                arguments << QStringLiteral("--emulator");
            const ProgramRun r = runProgram(program, arguments);
            EXPECT_FALSE(r.crashed) << program << " " << value;
            EXPECT_EQ(r.exitCode, 2) << program << " " << value;
            EXPECT_TRUE(r.err.contains(QByteArray("--time-scale takes a number from 0.01 to 10000, not '") +
                                       value + "'"))
                << r.err.constData();
        }
    }
}

// Writes a frame to the terminal and waits for the chip's whole answer (bounded).
QByteArray exchange(int fd, const QByteArray& frame, qsizetype replyBytes)
{
    if (::write(fd, frame.constData(), size_t(frame.size())) != frame.size())
        return {};
    QByteArray reply;
    while (reply.size() < replyBytes) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            break;
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        reply.append(buffer, n);
    }
    return reply;
}

TEST(Programs, ChipSimAnswersWhileNobodyReadsItsLog)
{
    // Its standard error is a pipe that is not read: it fills after a couple of thousand log
    // lines, and the frames go on well beyond what the log can hold back.
    int errPipe[2];
    ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const int errWrite = errPipe[1];
    sim.setChildProcessModifier([errWrite] { ::dup2(errWrite, 2); });
    sim.start(QString::fromLocal8Bit(TQX_CHIP_SIM_BIN),
              {QStringLiteral("--time-scale"), QStringLiteral("100")});
    ::close(errPipe[1]);
    ASSERT_TRUE(sim.waitForStarted());
    ASSERT_TRUE(sim.waitForReadyRead(10'000));
    const QString path = QString::fromLocal8Bit(sim.readLine().trimmed());
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path.toStdString();
    // The power-on byte comes first.
    EXPECT_EQ(exchange(fd, {}, 1), QByteArray::fromHex("4A"));

    const QByteArray status = QByteArray::fromHex("FD000121");
    int answered = 0;
    for (; answered < 20000; ++answered) {
        if (exchange(fd, status, 2) != QByteArray::fromHex("414F"))
            break;
    }
    EXPECT_EQ(answered, 20000);

    // Reading the pipe again, the log goes on and says how many of its lines it dropped.
    ::fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    QByteArray logged;
    const QByteArray dropped = " log lines dropped while standard error was not read\n";
    for (int round = 0; round < 100 && !logged.contains(dropped); ++round) {
        exchange(fd, status, 2);
        pollfd p{errPipe[0], POLLIN, 0};
        ::poll(&p, 1, 100);
        char buffer[65536];
        for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) > 0;)
            logged.append(buffer, n);
    }
    ::close(fd);
    ::close(errPipe[0]);
    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(10'000));
    // Every line carries the time it was written at (the last one read may be cut short).
    const QList<QByteArray> lines = logged.left(logged.lastIndexOf('\n')).split('\n');
    const QRegularExpression timed(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d (-> |<- |tqx-chip-sim: )"));
    for (const QByteArray& line : lines)
        ASSERT_TRUE(timed.match(QString::fromUtf8(line)).hasMatch()) << line.constData();
    EXPECT_TRUE(lines.first().endsWith(" -> 4A")) << logged.left(80).constData();
    EXPECT_TRUE(logged.contains(dropped));
}

} // namespace
