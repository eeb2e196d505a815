// The program's own prompt tones: one for each name of the catalogue, each its own.

#include "demo/prompt_tones.h"
#include "speech/prompt_tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr int kRate = 22050;

// The root mean square of the samples, used as their loudness. The sum is kept in double, and an
// empty vector gives 0 instead of a division by zero, so a missing tone fails any "louder than"
// check.
double rms(const std::vector<std::int16_t>& samples)
{
    double sum = 0;
    for (const auto s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

TEST(PromptTone, EveryNameItsOwnSecondOfSound)
{
    const QStringList names = demo::promptToneNames();
    ASSERT_EQ(names.size(), 117);
    std::set<std::vector<std::int16_t>> distinct;
    for (const QString& name : names) {
        const auto tone = speech::promptTone(name, kRate, 5);
        EXPECT_EQ(int(tone.size()), kRate * speech::kPromptToneMs / 1000) << name.toStdString();
        EXPECT_GT(rms(tone), 1000.0) << name.toStdString();
        distinct.insert(tone);
    }
    // The set drops equal sample vectors, so two names that share a tone, or a name listed twice,
    // leave it smaller than the list.
    EXPECT_EQ(distinct.size(), size_t(names.size()));
}

TEST(PromptTone, NamesOutsideTheCatalogueHaveNone)
{
    for (const char* name : {"sounds", "sound125", "msgo", "", "SOUNDA"})
        EXPECT_TRUE(speech::promptTone(QString::fromLatin1(name), kRate, 5).empty()) << name;
}

TEST(PromptTone, LouderWithTheVolumeLevelAndNeverClipped)
{
    // Starting from 0 with a strict comparison means that even level 0 must be audible, and each
    // level must be louder than the one before.
    double last = 0;
    for (int level = 0; level <= 10; ++level) {
        const auto tone = speech::promptTone(u"msgd", kRate, level);
        EXPECT_GT(rms(tone), last) << level;
        last = rms(tone);
        const auto [lo, hi] = std::minmax_element(tone.begin(), tone.end());
        EXPECT_GT(*lo, -32767) << level;
        EXPECT_LT(*hi, 32767) << level;
    }
}

} // namespace
