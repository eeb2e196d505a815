/*
 * Builds the short ASCII tags for speech attributes and wraps a tag in a synthesis frame with a
 * fixed encoding byte.
 */
#include "tools/attribute_tags.h"

#include "protocol/frame.h"

#include <algorithm>
#include <array>

namespace tools {

namespace {

constexpr std::uint8_t kMarkupEncoding = std::uint8_t(frame::Encoding::Gbk);

struct Voice {
    const char* name;
    const char* tag;
};

// voiceTag and voiceNames both read this table, so a row's place is its index in both.
constexpr std::array<Voice, 6> kVoices{{
    {"Mirin", "[m3]"},
    {"Talvo", "[m51]"},
    {"Kesta", "[m52]"},
    {"Ondri", "[m53]"},
    {"Quaxo", "[m54]"},
    {"Velli", "[m55]"},
}};

} // namespace

QByteArray markupFrame(QByteArrayView tag)
{
    return frame::synthesis(kMarkupEncoding, tag);
}

QByteArray sliderTag(char letter, int position)
{
    // Clamped before the shift: position 6 gives level 5, and 14 is taken as 11 and gives 10.
    const int level = std::clamp(position, kSliderMin, kSliderMax) - kSliderMin;
    return '[' + QByteArray(1, letter) + QByteArray::number(level) + ']';
}

QByteArray voiceTag(int index)
{
    if (index < 0 || index >= int(kVoices.size()))
        return {};
    return QByteArray(kVoices[size_t(index)].tag);
}

QStringList voiceNames()
{
    QStringList names;
    for (const Voice& v : kVoices)
        names << QString::fromLatin1(v.name);
    return names;
}

QByteArray resetTag()
{
    return QByteArrayLiteral("[d]");
}

} // namespace tools
