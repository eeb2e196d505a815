#pragma once
// The LOG.txt that tqx-say --replay sends again, read whole before the chip is reached, so that
// a file that holds nothing to send is a usage error and never opens the port. A pipe or a
// terminal is read as it comes; Ctrl+C (and the other interrupts) end the reading at once.
// Only the frames of the chosen block are kept, and at most kMaxReplayFrames of them, in the
// reader's bound of memory (core::LogReader::kMaxKeptBytes, each record with at most
// kMaxKeptReplies replies): a pipe that never ends would otherwise take memory without bound
// (10⁶ frames hold some 285 MB).

#include "log/log_reader.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace say {

struct ReplayScript {
    enum class Outcome { Ok, Unusable, Interrupted };
    Outcome outcome = Outcome::Unusable;
    QString problem; // for Unusable: what is wrong with the file, one line
    QList<core::LoggedFrame> frames;
    // The date and time of each block's export, where its line carries one (core::LogReader).
    QMap<int, QString> exportTimes;
};

inline constexpr qsizetype kMaxReplayFrames = 1'000'000;

// path: a file, or "-" for standard input. block: from 1, or every block.
ReplayScript loadReplayScript(const QString& path, std::optional<int> block);

} // namespace say
