#pragma once
// The frames tqx-say sends, each with what the chip owes for it before the next may follow.
//
// The chip answers 0x41 when it has taken a frame and 0x45 when it could not; a synthesis is
// then spoken, and the chip reports 0x4F when it has finished. A text longer than one frame
// goes out frame after frame, each after the idle reply of the one before: a synthesis sent
// while the chip speaks would replace the speech. An idle reply counts only after its own
// frame's 0x41, so the 0x4F that follows a markup frame is never taken for the text's.

#include "text/conversion_table.h"
#include "tools/frame_list.h"

#include <QByteArray>
#include <optional>

namespace say {

enum class Answer {
    Received, // 0x41
    Status,   // 0x41, then 0x4E (speaking) or 0x4F (idle)
    Version,  // the version text "S…", which comes without 0x41
};

struct Step {
    QByteArray frame;
    Answer answer = Answer::Received;
    bool speaks = false; // 0x4F is owed once the chip has spoken it
    int speechChars = 0; // characters it speaks, for the bound on the wait for 0x4F
    int repeat = 1;      // sendings in all (--frames); 0: until interrupted
    int waitMs = 0;      // least time from its sending to the next frame's (--frames)
};

// A frame given whole (a control frame, --frame): what it owes follows from its command byte.
Step stepForFrame(const QByteArray& frame);

// A speech attribute: taken, not spoken; the chip keeps it for the text that follows.
Step markupStep(const QByteArray& tag);

Step synthesisStep(int encoding, const QByteArray& textBytes, int chars);
Step cacheStoreStep(int segment, const QByteArray& textBytes);
// speechChars: what the cache holds as far as tqx-say knows, for one play.
Step cachePlayStep(int times, int encoding, int speechChars);

// A frame of a --frames file with its repeat and wait: hex bytes as stepForFrame, a text as one
// synthesis in its encoding; nullopt for a text that does not fit one frame or cannot be
// converted.
std::optional<Step> listedStep(const tools::ListedFrame& listed, const text::ConversionTable& table);

} // namespace say
