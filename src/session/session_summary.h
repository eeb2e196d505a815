#pragma once
// The figures of a whole session: how many frames the chip took, refused or left unanswered,
// how fast it took them (from each frame's estimated end on the wire) and how long it spoke.
// The times are wall time, as the record has them; a chip whose clock runs faster (a virtual
// chip under --time-scale) lived them timeScale times longer, in chip time.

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
    double timeScale = 1.0;   // the chip's clock against the wall's (SessionRecord::timeScale)

    bool operator==(const Summary&) const = default;
};

Summary summarize(const SessionRecord& record);

// {"frames":N,"accepted":N,…} with null for a median or maximum that has no frame; at a time
// scale other than 1, "time_scale" and the three times in chip time ("chip_accept_ms_median",
// "chip_accept_ms_max", "chip_spoken_ms_total") after the wall times.
QString summaryJson(const Summary& summary);
// One readable line: "12 frames: 11 accepted, 1 refused, 0 unanswered; acceptance median …"; at
// a time scale other than 1 its times in chip time and in wall time, each named.
QString summaryLine(const Summary& summary);

} // namespace session
