#pragma once
// A block of a LOG.txt seen as a session: its frames and replies put into a session record in
// the order and at the times the file gives them, so that the timeline shows a recorded or
// listened session as it showed it live. A record's time is the work log's time at its start
// (显示时间, or every record tqx-say --listen writes); the frame's wait for an answer begins
// there, as the file cannot say the line's speed. A file without times still reads: a frame with
// no time of its own comes just over the answer's bound after the line before it, and a reply
// with none at the time of the line before it, so that each reply stays with its record. A
// frame whose record says it never reached the line ("（本帧未发出：…）") is shown as the console
// showed it then: not answered, the chip's state unknown.
//
// Damaged records (log/log_reader.h) are left out and counted. The reading is bounded as
// replay's is: the reader's 512 MiB and a record's first 256 replies.

#include "session/session_record.h"

#include <QString>

#include <optional>
#include <vector>

namespace core {

struct RecordedSession {
    // Where each frame's record stands in the file (LoggedFrame's line, lastLine, offset, end).
    struct Lines {
        qint64 first = 0;
        qint64 last = 0;
        qint64 offset = -1; // -1: the file was read as UTF-16, its bytes are not the lines'
        qint64 end = -1;
    };

    session::SessionRecord record;
    std::vector<Lines> lines;      // one for each frame of the record, in its order
    session::Micros endMicros = 0; // the time of the last line read
    int block = 0;                 // the block shown, from 1
    int blocks = 0;                // in the file
    qsizetype damaged = 0;         // records of the block that did not read whole, left out
    bool untimed = false;          // some record had no time of its own
    bool full = false;             // the reading stopped at its bound
};

// Block `block` (from 1; 0 for the last) of the LOG.txt at `path`; nullopt with the reason in
// `error` when the file cannot be read, is no regular file, or has no such block.
std::optional<RecordedSession> readRecordedSession(const QString& path, int block, QString* error);

// The lines of one record as the file holds them, each read as the reader reads it (UTF-8 when
// it is valid UTF-8, else code page 936), joined by LF; at most kMaxRecordBytes of them.
inline constexpr qint64 kMaxRecordBytes = 1 << 20;
std::optional<QString> recordLines(const QString& path, const RecordedSession::Lines& lines, QString* error);

} // namespace core
