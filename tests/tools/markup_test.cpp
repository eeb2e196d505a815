// The frames of the speech-attribute controls.

#include "tools/markup.h"

#include <gtest/gtest.h>

namespace {

// The table pairs a tag built by sliderTag, voiceTag or resetTag with the full frame that
// markupFrame must wrap around it, so the tag's digits and the frame's length are checked in one
// comparison. Two plain tests then cover the limits: slider positions outside the range are
// clamped, while a voice index outside the list gives an empty tag.
struct TagCase {
    QByteArray tag;
    const char* frame;
};

// A failing case is reported by its tag, such as [v10], and not as raw bytes.
void PrintTo(const TagCase& c, std::ostream* os)
{
    *os << c.tag.constData();
}

class MarkupFrames : public ::testing::TestWithParam<TagCase> {};

TEST_P(MarkupFrames, AreOneTagBehindAGbkSynthesisHeader)
{
    // The expected hex covers the header too, so a wrong length byte fails even when the tag is
    // right.
    EXPECT_EQ(tools::markupFrame(GetParam().tag), QByteArray::fromHex(GetParam().frame));
}

// A slider position is one more than its level: position 1 gives [v0] and 11 gives [v10]. The
// length is the tag plus 2, so [v0] has 6 and [v10] has 7. Voice 0 has a one-digit tag, voices 1
// to 5 have two digits.
INSTANTIATE_TEST_SUITE_P(EveryControl, MarkupFrames,
                         ::testing::Values(TagCase{tools::sliderTag('v', 1), "FD000601015B76305D"},
                                           TagCase{tools::sliderTag('v', 6), "FD000601015B76355D"},
                                           TagCase{tools::sliderTag('v', 7), "FD000601015B76365D"},
                                           TagCase{tools::sliderTag('v', 10), "FD000601015B76395D"},
                                           TagCase{tools::sliderTag('v', 11), "FD000701015B7631305D"},
                                           TagCase{tools::sliderTag('s', 1), "FD000601015B73305D"},
                                           TagCase{tools::sliderTag('s', 11), "FD000701015B7331305D"},
                                           TagCase{tools::sliderTag('t', 1), "FD000601015B74305D"},
                                           TagCase{tools::sliderTag('t', 11), "FD000701015B7431305D"},
                                           TagCase{tools::voiceTag(0), "FD000601015B6D335D"},
                                           TagCase{tools::voiceTag(1), "FD000701015B6D35315D"},
                                           TagCase{tools::voiceTag(2), "FD000701015B6D35325D"},
                                           TagCase{tools::voiceTag(3), "FD000701015B6D35335D"},
                                           TagCase{tools::voiceTag(4), "FD000701015B6D35345D"},
                                           TagCase{tools::voiceTag(5), "FD000701015B6D35355D"},
                                           TagCase{tools::resetTag(), "FD000501015B645D"}));

TEST(SliderTag, PositionsBeyondTheEndsGiveTheEndLevels)
{
    // Position 0 is treated as 1 and position 12 as 11, so no level below 0 or above 10 can be
    // sent.
    EXPECT_EQ(tools::sliderTag('t', 0), "[t0]");
    EXPECT_EQ(tools::sliderTag('t', 12), "[t10]");
}

TEST(Voices, NamesInListOrderAndNoTagOutsideTheList)
{
    // The order matters, because a voice is chosen by its index here: voiceTag takes 0 to 5 for
    // these six names.
    EXPECT_EQ(tools::voiceNames(), (QStringList{"Mirin", "Talvo", "Kesta", "Ondri", "Quaxo", "Velli"}));
    EXPECT_TRUE(tools::voiceTag(-1).isEmpty());
    EXPECT_TRUE(tools::voiceTag(6).isEmpty());
}

} // namespace
