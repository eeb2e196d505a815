// A LOG.txt handed to tqx-say --replay: any bytes, read whole and in two pieces cut at a place
// the input chooses. Both readings give the same frames; a damaged record carries no bytes and
// names a line of the file; a sound one holds as many bytes as its record counts.

#include "log/log_reader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QByteArrayView file(reinterpret_cast<const char*>(data), qsizetype(size));
    core::LogReader whole;
    whole.add(file);
    whole.finish();
    const QList<core::LoggedFrame> frames = whole.takeFrames();

    const qsizetype cut = size > 0 ? qsizetype(data[0]) * qsizetype(size) / 256 : 0;
    core::LogReader pieces;
    pieces.add(file.first(cut));
    pieces.add(file.sliced(cut));
    pieces.finish();
    const QList<core::LoggedFrame> again = pieces.takeFrames();
    if (again.size() != frames.size() || pieces.lines() != whole.lines() ||
        pieces.blocks() != whole.blocks() || pieces.exportTimes() != whole.exportTimes())
        __builtin_trap();

    int block = 0;
    int record = 0;
    int line = 0;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const core::LoggedFrame& f = frames[i];
        if (f.bytes != again[i].bytes || f.replies != again[i].replies || f.damage != again[i].damage ||
            f.line != again[i].line || f.unanswered != again[i].unanswered || f.notSent != again[i].notSent)
            __builtin_trap();
        if (f.unanswered && (f.timeMs < 0 || !f.notSent.isEmpty()))
            __builtin_trap(); // a note names a frame by its time, and a frame has one note at most
        if (f.damaged() != (f.damageLine > 0) || (f.damaged() && !f.bytes.isEmpty()) ||
            (!f.damaged() && f.bytes.isEmpty()))
            __builtin_trap();
        if (f.damageLine > whole.lines() || f.line < 1 || f.line > whole.lines() || f.line <= line)
            __builtin_trap();
        if (f.block < block || f.block < 1 || f.block > std::max(1, whole.blocks()))
            __builtin_trap();
        if (f.record != (f.block == block ? record + 1 : 1))
            __builtin_trap(); // records count from 1 in each block, none left out
        if (f.bytes.size() > 3 + 0xFFFF)
            __builtin_trap();
        block = f.block;
        record = f.record;
        line = f.line;
    }
    return 0;
}
