#pragma once
// A text longer than one frame carries, cut into frames one after the other. Each cut is the
// size rule's (the longest beginning that fits the frame), moved back where it would fall
// inside a character (between the two halves of a surrogate pair, or between the CR and the LF
// of a line break) or inside a markup tag or a prompt-tone name ("[p500]", "sound101"; see
// protocol/markup.h), so that the chip reads each whole. Only a tag or name that starts the
// rest and does not fit the frame at all is cut.

#include <QStringView>

namespace text {

// Characters (UTF-16 units) of `rest` that go into the next frame: at least one while rest is
// not empty, so that cutting always moves on.
int nextFrameLength(QStringView rest, int maxTextBytes, int encodingMode);

} // namespace text
