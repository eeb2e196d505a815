// The --time-scale option of both programs: finite numbers within the range, nothing else.

#include "sim/time_scale.h"

#include <gtest/gtest.h>

namespace {

// Checks the parser of the time scale against a table of texts, and the usage message for a
// refused one. Both bounds are accepted, and values just outside, such as 0.0099 and 10000.5, are
// not.
struct Case {
    const char* text;
    // Empty means refused; comparing whole optionals fails on a wrongly accepted text as well as
    // on a wrong number.
    std::optional<double> expected;
};

TEST(TimeScale, AcceptsOnlyFiniteNumbersWithinTheRange)
{
    const Case cases[] = {
        {"1", 1.0},     {"0.01", 0.01},  {"10000", 10000.0}, {"2.5", 2.5},     {"1e4", 10000.0},
        {"0.0099", {}}, {"10000.5", {}}, {"0", {}},          {"-1", {}},       {"nan", {}},
        {"NaN", {}},    {"inf", {}},     {"-inf", {}},       {"infinity", {}}, {"1e300", {}},
        {"1e-300", {}}, {"", {}},        {"abc", {}},        {"2x", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim::parseTimeScale(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(TimeScale, UsageNamesTheRangeAndTheValue)
{
    EXPECT_EQ(sim::timeScaleUsage(QStringLiteral("nan")),
              QStringLiteral("--time-scale takes a number from 0.01 to 10000, not 'nan'"));
}

} // namespace
