#pragma once
// A text longer than one frame carries, cut into frames one after the other. Each cut is the
// size rule's (the longest beginning that fits the frame), moved back where it would fall
// inside a character: between the two halves of a surrogate pair, or between the CR and the LF
// of a line break.

#include <QStringView>

namespace text {

// Characters (UTF-16 units) of `rest` that go into the next frame: at least one while rest is
// not empty, so that cutting always moves on.
int nextFrameLength(QStringView rest, int maxTextBytes, int encodingMode);

} // namespace text
