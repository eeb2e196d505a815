#pragma once
// The chip's markup grammar, for everyone who reads a text as the chip does (the virtual chip,
// its voice, the cutting of long texts into frames):
//
//   tag        "[" body "]", the body 1..10 printable ASCII characters, neither a space nor
//              "[" (so "[p500]", "[v5]", "[m51]"); anything else with a "[" is spoken text
//   prompt tone one of the 117 names below ("msga", "sound101", "sounda"), played instead of
//              read; a name that looks like one but is not listed ("sound999") is spoken text
//
// The text is read from its start, a tag before a name, so both are found in one pass.

#include <QStringList>
#include <QStringView>

namespace markup {

// Most characters between a tag's brackets.
inline constexpr qsizetype kMaxTagBodyChars = 10;

// Length of the tag at the start of `text` (brackets included), or 0 when there is none.
qsizetype tagLength(QStringView text);

// Length of the prompt-tone name at the start of `text`, or 0.
qsizetype promptToneLength(QStringView text);

// The 117 prompt-tone names in eight groups, in the order of the catalogue the console shows:
// msga..msgn, sound101..124, sound201..219, sound301..319, sound401..408, sound501..507,
// sound601..602, sounda..soundy without "sounds".
const QStringList& promptToneNames();

// Moves a cut of `text` at `cut` back to the start of the tag or prompt-tone name it would fall
// inside (as read from the start of `text`), so that each frame carries it whole. A cut that
// falls inside none, or inside one that starts the text (there is nowhere else to cut), stays.
qsizetype keepMarkupWhole(QStringView text, qsizetype cut);

} // namespace markup
