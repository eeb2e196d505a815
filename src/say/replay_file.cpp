/*
 * Reads a whole log from a file or from standard input and hands back the frame records to replay.
 * The descriptor is opened, refused if it is a folder or a named device, then read piece by piece:
 * each piece goes through the log reader, and the frames it yields move into the script. After
 * each piece the bounds on frames and memory are checked, so an endless input stops with a
 * message. The script counts as Ok once the end of input was reached, and even then a missing
 * block or an empty result turns it into Unusable.
 */
#include "say/replay_file.h"

#include "say/interrupt_signals.h"
#include "say/say_options.h"
#include "say/wait_readable.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace say {

namespace {

// The most one read() takes, and so the most that is added between two checks of the bounds.
constexpr size_t kReadBytes = 64 * 1024;

// Reads errno, so it has to run before a later system call such as close() can overwrite it.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Starts from a fresh script, so frames gathered before the problem was found are not handed on.
ReplayScript unusable(const QString& problem)
{
    ReplayScript script;
    script.outcome = ReplayScript::Outcome::Unusable;
    script.problem = problem;
    return script;
}

} // namespace

// Each return after the open closes the descriptor first unless it is standard input, which this
// function did not open and leaves open.
ReplayScript loadReplayScript(const QString& path, std::optional<int> block)
{
    const bool standardInput = path == kStdinText;
    const QString name = standardInput ? QCoreApplication::translate("tqx-say", "standard input") : path;
    // Interrupts are blocked for the whole program (main); one that waits here ends the reading.
    const InterruptSignals interrupts;
    // Not blocking in open(): a FIFO with no writer yet would hold the program there, deaf to
    // Ctrl+C, whose signals are blocked. The wait below is for data or the writer's end.
    const int fd =
        standardInput ? STDIN_FILENO : ::open(QFile::encodeName(path).constData(), readWithoutWaitingFlags());
    if (fd < 0)
        return unusable(
            QCoreApplication::translate("tqx-say", "cannot read %1: %2").arg(name, systemReason()));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        if (!standardInput)
            ::close(fd);
        return unusable(QCoreApplication::translate("tqx-say", "%1 is a folder, not a LOG.txt").arg(name));
    }
    // A device named as the file (/dev/zero, a terminal, a disk) never ends or is no log at all;
    // standard input may be a terminal, where the user types or pastes the log.
    if (!standardInput && ::fstat(fd, &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
        ::close(fd);
        return unusable(QCoreApplication::translate("tqx-say", "%1 is a device, not a LOG.txt").arg(name));
    }

    core::LogReader reader;
    if (block)
        reader.keepOnlyBlock(*block);
    ReplayScript script;
    // False once more frames are chosen than replay keeps, or more than the reader keeps.
    const auto keep = [&] {
        // Taking the frames out after each piece keeps the reader from holding them as well;
        // exactly kMaxReplayFrames frames still pass, one more does not.
        script.frames << reader.takeFrames();
        return script.frames.size() <= kMaxReplayFrames && !reader.full();
    };
    const auto tooMany = [&] {
        if (!standardInput)
            ::close(fd);
        // The reader's memory bound is asked first, so when both bounds are passed the message
        // speaks of MiB. The advice to use --block is given just where no block was chosen yet.
        if (reader.full()) {
            const int mib = int(core::LogReader::kMaxKeptBytes / (1024 * 1024));
            if (block)
                return unusable(QCoreApplication::translate("tqx-say",
                                                            "block %1 of %2 holds more frame "
                                                            "records than the %3 MiB a replay keeps")
                                    .arg(*block)
                                    .arg(name)
                                    .arg(mib));
            return unusable(QCoreApplication::translate(
                                "tqx-say", "%1 holds more frame records than the %2 MiB a replay "
                                           "keeps; replay it one export block at a time with --block")
                                .arg(name)
                                .arg(mib));
        }
        if (block)
            return unusable(
                QCoreApplication::translate(
                    "tqx-say", "block %1 of %2 holds more than %3 frame records, more than a replay keeps")
                    .arg(*block)
                    .arg(name)
                    .arg(kMaxReplayFrames));
        return unusable(QCoreApplication::translate("tqx-say", "%1 holds more than %2 frame records; replay "
                                                               "it one export block at a time with --block")
                            .arg(name)
                            .arg(kMaxReplayFrames));
    };
    QByteArray buffer(kReadBytes, Qt::Uninitialized);
    for (;;) {
        // The wait stands before each read(), so that an interrupt can end the reading while no
        // data comes.
        if (waitReadable(fd, interrupts) == Readable::Interrupted) {
            script.outcome = ReplayScript::Outcome::Interrupted;
            break;
        }
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // The descriptor may be non-blocking, so EAGAIN means no data yet, not a failure; going
        // back to the wait avoids a busy loop on read().
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0) {
            // The reason is taken before close(), which may change errno.
            const QString reason = systemReason();
            if (!standardInput)
                ::close(fd);
            return unusable(QCoreApplication::translate("tqx-say", "cannot read %1: %2").arg(name, reason));
        }
        // End of input: finish() tells the reader that no more bytes follow, and keep() runs once
        // more to collect and count what that completed.
        if (n == 0) {
            reader.finish();
            if (!keep())
                return tooMany();
            script.outcome = ReplayScript::Outcome::Ok;
            break;
        }
        // The buffer starts uninitialized and read() may fill just a part of it, so the view
        // covers the n bytes that came.
        reader.add(QByteArrayView(buffer.constData(), n));
        if (!keep())
            return tooMany();
    }
    if (!standardInput)
        ::close(fd);
    if (script.outcome != ReplayScript::Outcome::Ok)
        return script;
    script.exportTimes = reader.exportTimes();
    // Blocks count from 1: with 3 blocks in the log, --block 3 passes and --block 4 is refused.
    // This comes before the test for no frames, which would otherwise say that a block that does
    // not exist is empty.
    if (block && *block > reader.blocks())
        return unusable(QCoreApplication::translate("tqx-say", "%1 has %2 block(s); there is no block %3")
                            .arg(name)
                            .arg(reader.blocks())
                            .arg(*block));
    if (script.frames.isEmpty())
        return unusable(
            block ? QCoreApplication::translate("tqx-say", "block %1 of %2 holds no frame record")
                        .arg(*block)
                        .arg(name)
                  : QCoreApplication::translate("tqx-say", "%1 holds no frame record (发出一帧，字节数 …)")
                        .arg(name));
    return script;
}

} // namespace say
