// The frames of the speech-attribute controls.

#include "tools/attribute_tags.h"

#include "support/hex_text.h"

#include <gtest/gtest.h>

namespace {

struct TagCase {
    QByteArray tag;
    const char* frame;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside TagCase. A failing
// case is then shown by its tag, such as [v0].
void PrintTo(const TagCase& c, std::ostream* os)
{
    *os << c.tag.constData();
}

class MarkupFrames : public ::testing::TestWithParam<TagCase> {};

// The length field is the tag plus the command and encoding bytes: [v0] has 4 bytes and gives 00
// 06, [v10] has 5 and gives 00 07.
TEST_P(MarkupFrames, AreOneTagBehindAGbkSynthesisHeader)
{
    EXPECT_EQ(support::hex(tools::markupFrame(GetParam().tag)), GetParam().frame);
}

// Slider positions count from 1 but levels from 0, so position 7 sends level 6 and position 11
// level 10. Voices follow no single offset: index 0 gives [m3], while 1 to 5 give [m51] to [m55].
INSTANTIATE_TEST_SUITE_P(
    EveryControl, MarkupFrames,
    ::testing::Values(TagCase{tools::sliderTag('v', 1), "FD 00 06 01 01 5B 76 30 5D"},
                      TagCase{tools::sliderTag('v', 6), "FD 00 06 01 01 5B 76 35 5D"},
                      TagCase{tools::sliderTag('v', 7), "FD 00 06 01 01 5B 76 36 5D"},
                      TagCase{tools::sliderTag('v', 10), "FD 00 06 01 01 5B 76 39 5D"},
                      TagCase{tools::sliderTag('v', 11), "FD 00 07 01 01 5B 76 31 30 5D"},
                      TagCase{tools::sliderTag('s', 1), "FD 00 06 01 01 5B 73 30 5D"},
                      TagCase{tools::sliderTag('s', 11), "FD 00 07 01 01 5B 73 31 30 5D"},
                      TagCase{tools::sliderTag('t', 1), "FD 00 06 01 01 5B 74 30 5D"},
                      TagCase{tools::sliderTag('t', 11), "FD 00 07 01 01 5B 74 31 30 5D"},
                      TagCase{tools::voiceTag(0), "FD 00 06 01 01 5B 6D 33 5D"},
                      TagCase{tools::voiceTag(1), "FD 00 07 01 01 5B 6D 35 31 5D"},
                      TagCase{tools::voiceTag(2), "FD 00 07 01 01 5B 6D 35 32 5D"},
                      TagCase{tools::voiceTag(3), "FD 00 07 01 01 5B 6D 35 33 5D"},
                      TagCase{tools::voiceTag(4), "FD 00 07 01 01 5B 6D 35 34 5D"},
                      TagCase{tools::voiceTag(5), "FD 00 07 01 01 5B 6D 35 35 5D"},
                      TagCase{tools::resetTag(), "FD 00 05 01 01 5B 64 5D"}));

// Positions run from 1 to 11; 0 and 12 are the nearest outside, and are held to the ends instead
// of giving a level of -1 or 11.
TEST(SliderTag, PositionsBeyondTheEndsGiveTheEndLevels)
{
    EXPECT_EQ(tools::sliderTag('t', 0), "[t0]");
    EXPECT_EQ(tools::sliderTag('t', 12), "[t10]");
}

// Six names make 0 to 5 the valid indexes. Unlike a slider position, an index outside them is not
// moved to the nearest end but gives an empty tag.
TEST(Voices, NamesInListOrderAndNoTagOutsideTheList)
{
    EXPECT_EQ(tools::voiceNames(), (QStringList{"Mirin", "Talvo", "Kesta", "Ondri", "Quaxo", "Velli"}));
    EXPECT_TRUE(tools::voiceTag(-1).isEmpty());
    EXPECT_TRUE(tools::voiceTag(6).isEmpty());
}

} // namespace
