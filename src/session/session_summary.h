#pragma once
// The figures of a whole session: how many frames the chip took, refused or left unanswered,
// how fast it took them (from each frame's estimated end on the wire) and how long it spoke.

#include "session/session_record.h"

#include <QString>

#include <optional>

namespace session {

struct Summary {
    qsizetype frames = 0;
    qsizetype accepted = 0;
    qsizetype refused = 0;
    qsizetype unanswered = 0;             // a frame still waiting when the summary is taken counts here
    std::optional<double> acceptMsMedian; // over the accepted frames; nullopt when none
    std::optional<double> acceptMsMax;
    double spokenMsTotal = 0; // answer → 4F of every frame whose speech ended so

    bool operator==(const Summary&) const = default;
};

Summary summarize(const SessionRecord& record);

// {"frames":N,"accepted":N,…} with null for a median or maximum that has no frame.
QString summaryJson(const Summary& summary);
// One readable line: "12 frames: 11 accepted, 1 refused, 0 unanswered; acceptance median …".
QString summaryLine(const Summary& summary);

} // namespace session
