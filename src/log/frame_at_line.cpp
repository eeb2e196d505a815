/*
 * Finds the two-line record around a log line by its lead, on that line or the one before, then
 * lets LogReader parse just those two lines.
 */
#include "log/frame_at_line.h"

#include "log/frame_record.h"
#include "log/log_reader.h"

namespace core {

namespace {

bool startsRecord(const LogStore& store, qint64 line)
{
    const QString whole = store.line(line);
    QStringView text(whole);
    if (readTimestamp(text))
        text = text.sliced(kTimestampChars);
    return text.startsWith(kSentFrameLead);
}

} // namespace

std::optional<QByteArray> frameAtLine(const LogStore& store, qint64 line)
{
    if (line < 0 || line >= store.lineCount())
        return std::nullopt;
    const qint64 first = startsRecord(store, line) ? line : line - 1;
    if (first < 0 || first + 1 >= store.lineCount() || !startsRecord(store, first))
        return std::nullopt;
    LogReader reader;
    for (const qint64 i : {first, first + 1}) {
        reader.add(store.lineBytes(i));
        reader.add("\r\n");
    }
    reader.finish();
    const QList<LoggedFrame> frames = reader.takeFrames();
    if (frames.size() != 1 || frames.first().damaged())
        return std::nullopt;
    return frames.first().bytes;
}

} // namespace core
