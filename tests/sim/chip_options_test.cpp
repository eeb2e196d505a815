// The virtual chip's options, one definition for the three programs: what a command line asks of
// the chip, and what it may not.

#include "sim/chip_options.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of command lines through QCommandLineParser and sim::ChipOptions, and compares the
// voice options or the usage error that come out. Each row gets a fresh parser, which must be
// given the options object's own list before it parses; read() then judges the values. A second
// test compares the help texts of the two scopes.
struct Case {
    const char* name;
    QStringList arguments; // after the program's name
    // Empty, written {} in the table, means that read() must refuse the line and set `error`.
    std::optional<sim::ChipVoiceOptions> expected;
    const char* error; // the usage error, where nothing is expected
    // Empty when the line has no chip option; of the three in the "all" row it is "--time-scale".
    const char* firstGiven;
};

// A baudRate of 0 is what read() gives when --chip-baud is absent; typed as a value, 0 is refused.
sim::ChipVoiceOptions chip(double timeScale, bool mute, const char* wavDir, int baudRate = 0)
{
    sim::ChipVoiceOptions o;
    o.timeScale = timeScale;
    o.mute = mute;
    o.wavDir = QString::fromUtf8(wavDir);
    o.baudRate = baudRate;
    return o;
}

TEST(ChipOptions, ReadsTheClockAndTheVoiceOrNamesWhatIsRefused)
{
    const Case cases[] = {
        {"none", {}, chip(1, false, ""), "", ""},
        {"all",
         {"--time-scale", "100", "--mute", "--wav-dir", "out"},
         chip(100, true, "out"),
         "",
         "--time-scale"},
        {"mute alone", {"--mute"}, chip(1, true, ""), "", "--mute"},
        {"wav folder alone", {"--wav-dir", "语音"}, chip(1, false, "语音"), "", "--wav-dir"},
        {"scale refused",
         {"--time-scale", "0"},
         {},
         "--time-scale takes a number from 0.01 to 10000, not '0'",
         "--time-scale"},
        {"empty folder", {"--wav-dir", ""}, {}, "--wav-dir needs a folder", "--wav-dir"},
        {"own speed", {"--chip-baud", "4800"}, chip(1, false, "", 4800), "", "--chip-baud"},
        {"speed refused",
         {"--chip-baud", "0"},
         {},
         "--chip-baud takes a speed from 1 to 4000000, not '0'",
         "--chip-baud"},
        {"speed not a number",
         {"--chip-baud", "fast"},
         {},
         "--chip-baud takes a speed from 1 to 4000000, not 'fast'",
         "--chip-baud"},
    };
    for (const Case& c : cases) {
        const sim::ChipOptions options(sim::ChipOptions::Scope::WithEmulator);
        QCommandLineParser parser;
        parser.addOptions(options.options());
        // parse() reports failure by its result, where process() would end the test program. It
        // skips the first argument, hence "program". Refused rows must pass here too:
        // "--time-scale 0" is well formed, and only read() rejects it.
        ASSERT_TRUE(parser.parse(QStringList{QStringLiteral("program")} + c.arguments)) << c.name;
        QString error;
        const std::optional<sim::ChipVoiceOptions> read = options.read(parser, &error);
        // Checked ahead of the result, so that refused rows are covered as well.
        EXPECT_EQ(options.firstGiven(parser), QString::fromLatin1(c.firstGiven)) << c.name;
        // Must be an ASSERT: the lines below dereference both optionals, and `expected` is known
        // to be filled only if the two agree.
        ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.name << ": " << error.toStdString();
        if (!read) {
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.name;
            continue;
        }
        EXPECT_EQ(read->timeScale, c.expected->timeScale) << c.name;
        EXPECT_EQ(read->mute, c.expected->mute) << c.name;
        EXPECT_EQ(read->wavDir, c.expected->wavDir) << c.name;
        EXPECT_EQ(read->baudRate, c.expected->baudRate) << c.name;
    }
}

TEST(ChipOptions, TheHelpSaysWhenTheChipRunsOnlyWithTheEmulator)
{
    // Held in a variable: a range-for over a temporary's member would read a destroyed list.
    const sim::ChipOptions withEmulator(sim::ChipOptions::Scope::WithEmulator);
    for (const QCommandLineOption& option : withEmulator.options())
        EXPECT_TRUE(option.description().startsWith(u"With --emulator: "))
            << option.names().first().toStdString();
    const sim::ChipOptions always(sim::ChipOptions::Scope::Always);
    for (const QCommandLineOption& option : always.options()) {
        EXPECT_FALSE(option.description().contains(u"--emulator")) << option.names().first().toStdString();
        // Without the "With --emulator: " prefix the description starts the sentence itself, so it
        // needs its own capital.
        EXPECT_TRUE(option.description().at(0).isUpper()) << option.description().toStdString();
    }
}

} // namespace
