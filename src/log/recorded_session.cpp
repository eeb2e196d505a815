#include "log/recorded_session.h"

#include "log/log_reader.h"
#include "text/frame_c_array.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <climits>
#include <filesystem>
#include <functional>

namespace core {

namespace {

constexpr qint64 kChunkBytes = 1 << 20;

QString tr(const char* text)
{
    return QCoreApplication::translate("core::RecordedSession", text);
}

// The file opened for reading, or the reason it is not: only a regular file is read, so that a
// FIFO chosen by mistake never holds the reading.
std::optional<QString> openRegular(QFile& file)
{
    std::error_code failed;
    const auto status = std::filesystem::status(QFile::encodeName(file.fileName()).toStdString(), failed);
    if (failed || !std::filesystem::exists(status))
        return tr("文件不存在");
    if (!std::filesystem::is_regular_file(status))
        return tr("这不是普通文件");
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return std::nullopt;
}

// Reads the whole file through `reader`; the reason on failure.
std::optional<QString> readThrough(const QString& path, LogReader& reader,
                                   const std::function<void(QList<LoggedFrame>)>& take)
{
    QFile file(path);
    if (const std::optional<QString> refusal = openRegular(file))
        return refusal;
    QByteArray buffer(kChunkBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return file.errorString();
        if (n == 0)
            break;
        reader.add(QByteArrayView(buffer.constData(), n));
        take(reader.takeFrames());
        if (reader.full())
            break;
    }
    reader.finish();
    take(reader.takeFrames());
    return std::nullopt;
}

} // namespace

std::optional<RecordedSession> readRecordedSession(const QString& path, int block, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The blocks are counted first, keeping nothing, so that the last can be chosen.
    int blocks = 0;
    {
        LogReader counter;
        counter.keepOnlyBlock(INT_MAX);
        if (const std::optional<QString> why = readThrough(path, counter, [](QList<LoggedFrame>) {}))
            return fail(*why);
        blocks = std::max(1, counter.blocks());
    }
    if (block == 0)
        block = blocks;
    if (block < 1 || block > blocks)
        return fail(tr("文件中没有第 %1 块（共 %2 块）").arg(block).arg(blocks));

    RecordedSession out;
    out.block = block;
    out.blocks = blocks;
    std::optional<qint64> baseMs;
    session::Micros last = 0; // the time of the line read last
    bool started = false;
    const auto at = [&](qint64 timeMs, session::Micros fallback) {
        if (timeMs < 0) {
            out.untimed = true;
            return fallback;
        }
        if (!baseMs)
            baseMs = timeMs - last / 1000;
        // A time before the line above it (a clock set back) is taken as that line's.
        return std::max(last, (timeMs - *baseMs) * 1000);
    };
    const auto take = [&](QList<LoggedFrame> frames) {
        for (const LoggedFrame& f : frames) {
            if (f.damaged()) {
                ++out.damaged;
                continue;
            }
            const session::Micros sent = at(f.timeMs, started ? last + session::kAnswerBound + 1000 : 0);
            out.record.expire(sent);
            out.record.sent(f.bytes, sent, f.timeMs < 0 ? session::kNoWallClock : f.timeMs, sent,
                            text::frameTextOf(f.bytes).left(session::kLabelUnits));
            out.lines.push_back({f.line, f.lastLine, f.offset, f.end});
            started = true;
            last = sent;
            // A frame the closed port never took: what the chip does is unknown, as it was then.
            if (!f.notSent.isEmpty())
                out.record.linkChanged();
            for (qsizetype i = 0; i < f.replies.size(); ++i) {
                const session::Micros replied = at(i < f.replyTimesMs.size() ? f.replyTimesMs[i] : -1, last);
                out.record.expire(replied);
                out.record.replied(f.replies[i].code, replied);
                last = replied;
            }
        }
    };
    LogReader reader;
    reader.keepOnlyBlock(block);
    if (const std::optional<QString> why = readThrough(path, reader, take))
        return fail(*why);
    out.full = reader.full();
    // What was still waiting when the file ends was never answered.
    out.record.expire(last + session::kAnswerBound + 1);
    out.endMicros = last;
    return out;
}

std::optional<QString> recordLines(const QString& path, const RecordedSession::Lines& lines, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (lines.offset < 0 || lines.end < lines.offset)
        return fail(
            tr("第 %1–%2 行：这个文件按 UTF-16 读出，请用编辑器查看").arg(lines.first).arg(lines.last));
    QFile file(path);
    if (const std::optional<QString> refusal = openRegular(file))
        return fail(*refusal);
    if (!file.seek(lines.offset))
        return fail(file.errorString());
    QByteArray bytes = file.read(std::min(lines.end - lines.offset, kMaxRecordBytes));
    if (bytes.size() < std::min(lines.end - lines.offset, kMaxRecordBytes))
        return fail(tr("文件在读出记录之后变了"));
    if (lines.offset == 0 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Lines end at LF, CR LF or CR, as the reader takes them.
    bytes.replace("\r\n", "\n").replace('\r', '\n');
    QStringList out;
    for (const QByteArray& line : bytes.split('\n'))
        out << decodeLogLine(line);
    return out.join(u'\n');
}

} // namespace core
