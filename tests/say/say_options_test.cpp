// tqx-say's command line: what each option puts on the wire, and what each frame owes.

#include "say/say_options.h"
#include "say/say_steps.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace say;

namespace {

// Parses args as a full command line and returns the options. The list is taken by value, so
// prepending the program name leaves a caller's case table unchanged. It suits only command lines
// that must be accepted; tests of refusals call parseCommandLine themselves to read the outcome
// and the message.
Options run(QStringList args)
{
    args.prepend(QStringLiteral("tqx-say"));
    const ParseResult r = parseCommandLine(args);
    // An EXPECT, because gtest's fatal ASSERT macros cannot be used in a function that returns a
    // value. After a refusal the test therefore carries on with whatever options the result holds.
    EXPECT_EQ(r.outcome, ParseResult::Outcome::Run) << r.text.toStdString();
    return r.options;
}

// QByteArray::fromHex skips characters that are not hex digits, so a mistyped letter in an
// expected frame shortens it instead of raising an error.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

TEST(SayOptions, EachOptionSendsItsFrame)
{
    struct Case {
        QStringList args;
        QByteArray frame;
    };
    // In the fixed frames the two bytes after FD count what follows them, high byte first: FD 00
    // 01 02 carries one byte, 02. The --frame rows show that case, separators, 0x prefixes and a
    // leading arrow do not change the bytes. In "FD 00 1" the lone last digit is dropped, and the
    // incomplete frame FD 00 is still accepted as given.
    const Case cases[] = {
        {{"--emulator", "--stop"}, hex("FD000102")},
        {{"--emulator", "--pause"}, hex("FD000103")},
        {{"--emulator", "--resume"}, hex("FD000104")},
        {{"--emulator", "--status"}, hex("FD000121")},
        {{"--emulator", "--standby"}, hex("FD000122")},
        {{"--emulator", "--wake"}, hex("FD0001FF")},
        {{"--emulator", "--version-query"}, hex("FD000158")},
        {{"--emulator", "--frame", "fd,00;01/21"}, hex("FD000121")},
        {{"--port", "/dev/null", "--frame", "FD 00 1"}, hex("FD00")},
        // The work log's forms: a record's byte line with and without the prefix, pasted whole.
        {{"--emulator", "--frame", "0xFD 0x00 0x01 0x21 "}, hex("FD000121")},
        {{"--emulator", "--frame", "----> 0xFD 0x00 0x01 0x21 "}, hex("FD000121")},
        {{"--emulator", "--frame", "----> FD 00 01 21 "}, hex("FD000121")},
        {{"--emulator", "--frame", "FD000121"}, hex("FD000121")},
        {{"--emulator", "--frame", "FD  00\t01,  21"}, hex("FD000121")},
    };
    for (const Case& c : cases) {
        const Options o = run(c.args);
        // Fatal, because the next line dereferences the optional, which is undefined when it is
        // empty.
        ASSERT_TRUE(o.frame.has_value()) << c.args.join(' ').toStdString();
        EXPECT_EQ(*o.frame, c.frame) << c.args.join(' ').toStdString();
        // A control or raw frame is input enough, so the "-" that stands for standard input must
        // not be filled in.
        EXPECT_TRUE(o.texts.isEmpty());
    }
}

// The options are given as voice, pitch, volume, speed but must come out as volume, speed, pitch,
// voice, so the order of the tags does not follow the order of the arguments.
TEST(SayOptions, MarkupGoesBeforeTheTextInTheWindowsOrder)
{
    const Options o =
        run({"--emulator", "--voice", "velli", "--pitch", "10", "--volume", "0", "--speed", "5", "你好"});
    QList<QByteArray> frames;
    for (const QByteArray& tag : o.markupTags)
        frames << markupStep(tag).frame;
    // The bytes after FD, the length and 01 01 are the tags in ASCII: [v0], [s5], [t10] and [m55],
    // the last from the name velli. The length covers the two 01 bytes too, so the four characters
    // of [v0] give 6 and the five of [t10] give 7.
    EXPECT_EQ(frames, (QList<QByteArray>{hex("FD000601015B76305D"), hex("FD000601015B73355D"),
                                         hex("FD000701015B7431305D"), hex("FD000701015B6D35355D")}));
    EXPECT_EQ(o.texts, QStringList{"你好"});
    EXPECT_EQ(run({"--emulator", "--voice", "3", "x"}).markupTags, QList<QByteArray>{"[m3]"});
}

TEST(SayOptions, TextComesFromStandardInputWhenNoneIsGiven)
{
    struct Case {
        QStringList args;
        QStringList texts;
    };
    // A "-" in texts stands for standard input and keeps its place among other texts. Volume alone
    // or --cache-store still needs text, so "-" is filled in; --cache-play needs none and leaves
    // the list empty. After "--" an argument with a leading dash is text, as with "-5度".
    const Case cases[] = {
        {{"--emulator"}, {"-"}},
        {{"--emulator", "--volume", "3"}, {"-"}},
        {{"--emulator", "a", "-", "b"}, {"a", "-", "b"}},
        {{"--emulator", "--cache-store", "2"}, {"-"}},
        {{"--emulator", "--cache-play", "2"}, {}},
        {{"--emulator", "--", "-5度"}, {"-5度"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.args).texts, c.texts) << c.args.join(' ').toStdString();
}

TEST(SayOptions, EncodingsLineSpeedsAndWaits)
{
    // --encoding and --input-encoding get different values here to show that they are stored
    // separately. --timeout is given in seconds and kept in milliseconds, so 0.25 becomes 250.
    const Options o = run({"--port", "/dev/ttyUSB0", "--encoding", "UTF16BE", "--baud", "115200", "--wait",
                           "accepted", "--timeout", "0.25", "--input-encoding", "gbk", "x"});
    EXPECT_EQ(o.encoding, 4);
    EXPECT_EQ(o.baudRate, 115200);
    EXPECT_EQ(o.wait, WaitFor::Accepted);
    EXPECT_EQ(o.timeoutMs, 250);
    EXPECT_EQ(o.inputEncoding, InputEncoding::Gbk);
    const Options d = run({"--emulator", "x"});
    EXPECT_EQ(d.encoding, 1);
    EXPECT_EQ(d.baudRate, 9600);
    EXPECT_EQ(d.wait, WaitFor::Idle);
    EXPECT_EQ(d.timeoutMs, 10000);
}

TEST(SayOptions, AnEmptyTextIsNothingToSay)
{
    // An empty argument is not the same as no argument: with no text at all the parser falls back
    // to standard input, but when only empty texts are given and nothing else is to be sent, it
    // refuses. --cache-store does not count as something else, since it needs a text to store.
    const QStringList refused[] = {
        {"--emulator", ""}, {"--emulator", "", ""}, {"--emulator", "--cache-store", "0", ""}};
    for (const QStringList& args : refused) {
        const ParseResult r = parseCommandLine(QStringList{"tqx-say"} + args);
        EXPECT_EQ(r.outcome, ParseResult::Outcome::UsageError) << args.join(' ').toStdString();
        EXPECT_TRUE(r.text.contains(QStringLiteral("nothing to say"))) << r.text.toStdString();
    }
    // Something else to send, or a text among the empty ones: the run goes on.
    const QStringList accepted[] = {{"--emulator", "", "x"},
                                    {"--emulator", "--volume", "3", ""},
                                    {"--emulator", "--stop"},
                                    {"--emulator", "-"}};
    for (const QStringList& args : accepted)
        EXPECT_EQ(parseCommandLine(QStringList{"tqx-say"} + args).outcome, ParseResult::Outcome::Run)
            << args.join(' ').toStdString();
}

TEST(SayOptions, Replay)
{
    // Zero is a valid --settle and must survive as 0 rather than turn into the default of 300; the
    // refusals below begin at -1. For --block, 0 is already refused.
    const Options o = run({"--emulator", "--replay", "LOG.txt", "--block", "2", "--settle", "0", "--paced"});
    EXPECT_EQ(o.replayFile, QStringLiteral("LOG.txt"));
    EXPECT_EQ(o.replayBlock, 2);
    EXPECT_EQ(o.settleMs, 0);
    EXPECT_TRUE(o.paced);
    EXPECT_TRUE(o.texts.isEmpty()) << "the file is the input, not standard input's lines";
    const Options d = run({"--port", "/dev/ttyUSB0", "--replay", "-"});
    EXPECT_EQ(d.replayFile, QStringLiteral("-"));
    EXPECT_EQ(d.settleMs, 300);
    EXPECT_FALSE(d.replayBlock);
    EXPECT_FALSE(d.paced);

    struct Case {
        QStringList args;
        const char* says;
    };
    // Each row names a fragment of the message, so the refusal must come for the right reason
    // while the rest of the wording stays free. The last row shows that --replay does not say
    // where the chip is: it still needs --port or --emulator.
    const Case refused[] = {
        {{"--emulator", "--replay", "LOG.txt", "你好"}, "takes no text"},
        {{"--emulator", "--replay", "LOG.txt", "--stop"}, "no control"},
        {{"--emulator", "--replay", "LOG.txt", "--volume", "3"}, "no control"},
        {{"--emulator", "--replay", "LOG.txt", "--wait", "accepted"}, "not for --wait"},
        {{"--emulator", "--replay", "a", "--replay", "b"}, "once"},
        {{"--emulator", "--replay", ""}, "needs a file"},
        {{"--emulator", "--replay", "LOG.txt", "--block", "0"}, "--block takes"},
        {{"--emulator", "--replay", "LOG.txt", "--settle", "-1"}, "--settle takes"},
        {{"--emulator", "--block", "1", "x"}, "applies to --replay only"},
        {{"--emulator", "--paced", "x"}, "applies to --replay only"},
        {{"--replay", "LOG.txt"}, "say where the chip is"},
    };
    for (const Case& c : refused) {
        const ParseResult r = parseCommandLine(QStringList{"tqx-say"} + c.args);
        EXPECT_EQ(r.outcome, ParseResult::Outcome::UsageError) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.text.contains(QString::fromUtf8(c.says))) << r.text.toStdString();
    }
}

TEST(SayOptions, Listen)
{
    // --listen names its own device, so this run is accepted with neither --port nor --emulator,
    // and --baud applies to it as well.
    const Options o = run({"--listen", "/dev/ttyUSB0", "--listen-replies", "/dev/ttyUSB1", "--log", "tap.txt",
                           "--baud", "115200", "--json"});
    EXPECT_EQ(o.listen, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(o.listenReplies, QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(o.listenLog, QStringLiteral("tap.txt"));
    EXPECT_EQ(o.baudRate, 115200);
    EXPECT_TRUE(o.texts.isEmpty()) << "a listener reads no standard input";

    struct Case {
        QStringList args;
        const char* says;
    };
    // The fragment "no text" also begins the longer "no text or speech attribute", so the row with
    // a plain text passes with either message, while the --volume row demands the longer one.
    const Case refused[] = {
        {{"--listen", "/dev/ttyUSB0", "--port", "/dev/ttyUSB1"}, "--listen sends nothing: no --port"},
        {{"--listen", "/dev/ttyUSB0", "--emulator"}, "--listen sends nothing: no --emulator"},
        {{"--listen", "/dev/ttyUSB0", "你好"}, "--listen sends nothing: no text"},
        {{"--listen", "/dev/ttyUSB0", "--stop"}, "--listen sends nothing: no --stop"},
        {{"--listen", "/dev/ttyUSB0", "--volume", "3"},
         "--listen sends nothing: no text or speech attribute"},
        {{"--listen", "/dev/ttyUSB0", "--replay", "LOG.txt"}, "--listen sends nothing: no --replay"},
        {{"--listen", "/dev/ttyUSB0", "--mute"}, "--listen sends nothing: no --mute"},
        {{"--listen", ""}, "--listen takes one path"},
        {{"--emulator", "--log", "tap.txt", "x"}, "--log applies to --listen only"},
        {{"--emulator", "--listen-replies", "/dev/ttyUSB1", "x"},
         "--listen-replies applies to --listen only"},
    };
    for (const Case& c : refused) {
        const ParseResult r = parseCommandLine(QStringList{"tqx-say"} + c.args);
        EXPECT_EQ(r.outcome, ParseResult::Outcome::UsageError) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.text.contains(QString::fromUtf8(c.says)))
            << c.args.join(' ').toStdString() << ": " << r.text.toStdString();
    }
}

TEST(SaySteps, CacheFrames)
{
    // The first two arguments share the last byte, the first in the high four bits and the second
    // in the low four: 15 and 4 give F4, 1 and 1 give 11. The third argument does not show in the
    // frame.
    EXPECT_EQ(cachePlayStep(15, 4, 0).frame, hex("FD000232F4"));
    EXPECT_EQ(cachePlayStep(1, 1, 0).frame, hex("FD00023211"));
    EXPECT_EQ(cacheStoreStep(3, hex("C4E3BAC3")).frame, hex("FD00063103C4E3BAC3"));
    // The two adjacent literals are joined before hex sees them, so the digits split across the
    // lines still form the byte 01.
    EXPECT_EQ(synthesisStep(1, hex("C4E3BAC3"), 2).frame, hex("FD0006010"
                                                              "1C4E3BAC3"));
}

TEST(SaySteps, WhatEachFrameOwes)
{
    struct Case {
        QByteArray frame;
        Answer answer;
        bool speaks;
    };
    // stepForFrame has only the bytes to go by. Playing from the cache (32) speaks but storing
    // into it (31) does not, and only 21 and 58 expect an answer other than Received. Bytes that
    // do not start with FD, and the command 77, fall back to Received with no speech.
    const Case cases[] = {
        {hex("FD00060101C4E3BAC3"), Answer::Received, true},
        {hex("FD000102"), Answer::Received, false},
        {hex("FD000103"), Answer::Received, false},
        {hex("FD000104"), Answer::Received, false},
        {hex("FD000121"), Answer::Status, false},
        {hex("FD000122"), Answer::Received, false},
        {hex("FD000158"), Answer::Version, false},
        {hex("FD0001FF"), Answer::Received, false},
        {hex("FD00023211"), Answer::Received, true},
        {hex("FD0003310041"), Answer::Received, false},
        {hex("0102"), Answer::Received, false}, // no frame at all
        {hex("FD000177"), Answer::Received, false},
    };
    for (const Case& c : cases) {
        const Step step = stepForFrame(c.frame);
        EXPECT_EQ(step.answer, c.answer) << c.frame.toHex().constData();
        EXPECT_EQ(step.speaks, c.speaks) << c.frame.toHex().constData();
    }
    // A markup step is sent with the same leading 01 01 as the first row above, which does speak,
    // but a tag alone must not be marked as speech.
    EXPECT_FALSE(markupStep("[v5]").speaks);
}

} // namespace
