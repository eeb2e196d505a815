#pragma once
// Speech-attribute markup: the tags the sliders, the voice list and the reset button send.
// The chip keeps an attribute for the text that follows, so each tag goes out alone in a
// synthesis frame; the encoding byte is always GBK, since the tags are ASCII in every mode.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

namespace tools {

constexpr int kSliderMin = 1; // slider positions 1..11 are the chip's levels 0..10
constexpr int kSliderMax = 11;
constexpr int kSliderDefault = 6; // level 5, the chip's default for every attribute

// FD 00 (2 + tag bytes) 01 01, then the tag.
QByteArray markupFrame(QByteArrayView tag);

// "[" letter level "]" with level = position - 1; a position outside 1..11 is taken as the
// nearest end, the way the slider itself limits it.
QByteArray sliderTag(char letter, int position);

// Index 0 is "[m3]", 1..5 are "[m51]".."[m55]"; empty for any other index.
QByteArray voiceTag(int index);

// The voice list's entries, in the order of voiceTag's indices.
QStringList voiceNames();

// Restores every attribute's default.
QByteArray resetTag();

} // namespace tools
