/*
 * Turns the arguments of tqx-say into a ParseResult: options to run with, a help or version text
 * to print, or a usage error. parseCommandLine() builds a CommandLine, whose constructor registers
 * the options with Qt's parser; parse() then reads and checks the values one by one, stopping at
 * the first complaint. What is wrong only in combination is left to combinationError(), which runs
 * once the values are in Options, and standard input is filled in as the text after that.
 * textsNotUtf8() is a separate step for afterwards: it matches the raw argument bytes to the texts
 * that parse() returned.
 */
#include "say/say_options.h"

#include "protocol/frame.h"
#include "serial/line_settings.h"
#include "sim/chip_options.h"
#include "tools/attribute_tags.h"
#include "tools/hex_text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace say {

namespace {

// Qt's own texts of the help and of its usage errors, translated with tqx-say's (Qt's
// translations are not installed everywhere).
[[maybe_unused]] const char* const kQtParserTexts[] = {
    QT_TRANSLATE_NOOP("QCommandLineParser", "Displays version information."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Displays help on commandline options."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Displays help including Qt specific options."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown option '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown options: %1."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Missing value after '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unexpected value after '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "[options]"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Usage: %1"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Options:"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Arguments:"),
};

// An option without a value that stands for one fixed command frame. The help is only marked for
// translation here, since the table is built at compile time; the constructor translates it.
struct ControlOption {
    const char* name;
    frame::Command command;
    const char* help;
};

// The constructor makes m_controls from this table in the same order, and parse() pairs the two by
// index. The query is named version-query because --version is taken by Qt's own version option.
// The array size is written out, so it has to change with the entries.
constexpr std::array<ControlOption, 7> kControls{{
    {"stop", frame::Command::Stop, QT_TRANSLATE_NOOP("tqx-say", "Stop speaking (FD 00 01 02).")},
    {"pause", frame::Command::Pause, QT_TRANSLATE_NOOP("tqx-say", "Pause the speech (FD 00 01 03).")},
    {"resume", frame::Command::Resume, QT_TRANSLATE_NOOP("tqx-say", "Resume paused speech (FD 00 01 04).")},
    {"status", frame::Command::StatusQuery,
     QT_TRANSLATE_NOOP("tqx-say", "Ask whether the chip is speaking or idle (FD 00 01 21).")},
    {"standby", frame::Command::Standby,
     QT_TRANSLATE_NOOP("tqx-say", "Put the chip into standby (FD 00 01 22).")},
    {"wake", frame::Command::WakeUp,
     QT_TRANSLATE_NOOP("tqx-say", "Wake the chip up from standby (FD 00 01 FF).")},
    {"version-query", frame::Command::VersionQuery,
     QT_TRANSLATE_NOOP("tqx-say", "Ask for the chip's software version (FD 00 01 58).")},
}};

// The speech attributes of the window's sliders, as levels 0..10 (5 is the chip's default).
struct MarkupOption {
    const char* name;
    // Handed to tools::sliderTag() together with the slider value to make the tag.
    char letter;
    const char* help;
};

// The order here is the order of the tags in Options::markupTags, whatever order the options were
// typed in: "--pitch 3 --volume 7" gives the volume tag first.
constexpr std::array<MarkupOption, 3> kMarkups{{
    {"volume", 'v', QT_TRANSLATE_NOOP("tqx-say", "Volume level 0-10 ([v]), sent before the text.")},
    {"speed", 's', QT_TRANSLATE_NOOP("tqx-say", "Speed level 0-10 ([s]), sent before the text.")},
    {"pitch", 't', QT_TRANSLATE_NOOP("tqx-say", "Pitch level 0-10 ([t]), sent before the text.")},
}};

// The options count levels from 0, the sliders from kSliderMin, so the highest level is the width
// of the slider's range. parse() adds kSliderMin back before it makes a tag.
constexpr int kMaxLevel = tools::kSliderMax - tools::kSliderMin;
// Also bounds --settle, in milliseconds: 86400 * 1000 = 86400000 still fits in an int, so neither
// conversion to milliseconds can overflow.
constexpr int kMaxTimeoutSeconds = 24 * 60 * 60; // a day

// Ties the name typed after --encoding to the protocol's value.
struct EncodingName {
    const char* name;
    frame::Encoding encoding;
};

// The names must be lower case: parse() lowers what was typed and then compares exactly.
// encodingList() takes the help and the error text from the same table.
constexpr std::array<EncodingName, frame::kEncodingCount> kEncodings{{
    {"gb2312", frame::Encoding::Gb2312},
    {"gbk", frame::Encoding::Gbk},
    {"big5", frame::Encoding::Big5},
    {"utf16le", frame::Encoding::Utf16Le},
    {"utf16be", frame::Encoding::Utf16Be},
}};

// Both bounds are allowed values. Text that is no decimal number, a number too large for an int
// and one outside the range all give nullopt, so the callers have one message for all of them.
std::optional<int> integerIn(const QString& value, int min, int max)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < min || n > max)
        return std::nullopt;
    return n;
}

// The voice by its name in the window's list or by the chip's own number (3, 51..55).
std::optional<QByteArray> voiceTag(const QString& value)
{
    const QStringList names = tools::voiceNames();
    for (int i = 0; i < names.size(); ++i) {
        // The index ties the two together: voiceTag(i) is the tag of names[i]. A number is matched
        // by building its tag, so "51" becomes "[m51]" and is accepted only if a listed voice has
        // exactly that tag.
        const QByteArray tag = tools::voiceTag(i);
        if (value.compare(names[i], Qt::CaseInsensitive) == 0 || "[m" + value.toLatin1() + "]" == tag)
            return tag;
    }
    return std::nullopt;
}

QString voiceList()
{
    QStringList entries;
    const QStringList names = tools::voiceNames();
    // Shows each voice with the number that voiceTag() above accepts for it. The number is cut out
    // of the tag: "[m51]" loses its first two characters, then its last, which leaves "51".
    for (int i = 0; i < names.size(); ++i)
        entries << names[i] + " (" + QString::fromLatin1(tools::voiceTag(i).mid(2).chopped(1)) + ")";
    return entries.join(QStringLiteral(", "));
}

// Built from the table that parse() looks the rate up in, so the help and the error message name
// exactly the rates accepted.
QString baudList()
{
    QStringList rates;
    for (const serial::LineSpeed& speed : serial::kLineSpeeds)
        rates << QString::number(speed.baudRate);
    return rates.join(QStringLiteral(", "));
}

QString encodingList()
{
    QStringList names;
    for (const EncodingName& e : kEncodings)
        names << QString::fromLatin1(e.name);
    return names.join(QLatin1Char('|'));
}

// Made for one parse. The options are members so that parse() and combinationError() can ask about
// them by object instead of by a repeated name. Their help texts are translated while the object
// is constructed, so a translator has to be installed before that.
class CommandLine {
public:
    CommandLine();
    ParseResult parse(const QStringList& arguments);

private:
    ParseResult usage(const QString& what) const
    {
        ParseResult r;
        r.outcome = ParseResult::Outcome::UsageError;
        r.text = what;
        return r;
    }
    // The first complaint about the combination of options, or nothing when it makes sense.
    std::optional<QString> combinationError(const Options& o, const QString& controlName) const;

    // Keeps the parsed arguments, which is why combinationError() can still ask it what was given.
    // For an option with a default, value() returns the default when the option is absent; only
    // isSet() tells whether it was typed.
    QCommandLineParser m_parser;
    QCommandLineOption m_port{
        "port",
        QCoreApplication::translate("tqx-say", "Serial device of the chip, e.g. /dev/ttyUSB0; a bare NAME is "
                                               "./NAME if it exists, else /dev/NAME."),
        "DEVICE"};
    QCommandLineOption m_emulator{
        "emulator",
        QCoreApplication::translate("tqx-say", "Talk to the virtual chip instead of a real one.")};
    // Describes the virtual chip's options but holds no parsed values: they live in m_parser,
    // which read() and firstGiven() are therefore passed.
    const sim::ChipOptions m_chip{sim::ChipOptions::Scope::WithEmulator};
    // The default is looked up like a typed value, so it has to be one of serial::kLineSpeeds;
    // otherwise a run without --baud would be refused.
    QCommandLineOption m_baud{
        "baud", QCoreApplication::translate("tqx-say", "Line speed: %1 (default 9600).").arg(baudList()),
        "RATE", "9600"};
    QCommandLineOption m_inputEncoding{
        "input-encoding",
        QCoreApplication::translate("tqx-say", "Encoding of standard input: utf-8 or gbk (default utf-8)."),
        "NAME", "utf-8"};
    QCommandLineOption m_encoding{
        "encoding",
        QCoreApplication::translate("tqx-say", "Encoding of the text in the frames: %1 (default gbk).")
            .arg(encodingList()),
        "NAME", "gbk"};
    QCommandLineOption m_frame{"frame",
                               QCoreApplication::translate(
                                   "tqx-say",
                                   "Send these bytes as they are: hex pairs, each followed by one separator, "
                                   "e.g. \"FD 00 01 21\"."),
                               "HEX"};
    QCommandLineOption m_frames{
        "frames",
        QCoreApplication::translate("tqx-say", "Send the frames of a file, one hex or text line each, with "
                                               "'# repeat N' and '# wait MS' lines before a frame."),
        "FILE"};
    QCommandLineOption m_cacheStore{
        "cache-store",
        QCoreApplication::translate("tqx-say", "Store the text in the chip's cache from segment 0-15 on."),
        "SEGMENT"};
    QCommandLineOption m_cachePlay{
        "cache-play",
        QCoreApplication::translate("tqx-say",
                                    "Speak what the chip's cache holds, 1-15 times, read in the --encoding."),
        "TIMES"};
    QCommandLineOption m_voice{
        "voice", QCoreApplication::translate("tqx-say", "Voice, sent before the text: %1.").arg(voiceList()),
        "VOICE"};
    QCommandLineOption m_wait{
        "wait",
        QCoreApplication::translate("tqx-say",
                                    "Wait until the last frame is accepted, or until it is also spoken "
                                    "(default idle)."),
        "accepted|idle", "idle"};
    QCommandLineOption m_timeout{
        "timeout", QCoreApplication::translate("tqx-say", "Seconds to wait for each reply (default 10)."),
        "SECONDS", "10"};
    QCommandLineOption m_json{
        "json", QCoreApplication::translate(
                    "tqx-say", "Print one JSON object a line, with the time in milliseconds; each reply "
                               "names the frame it answers, and a summary line ends the run.")};
    QCommandLineOption m_summary{
        "summary", QCoreApplication::translate(
                       "tqx-say", "At the end, print the frames accepted, refused and unanswered, how fast "
                                  "they were accepted and how long the chip spoke, on standard error.")};
    QCommandLineOption m_replay{
        "replay",
        QCoreApplication::translate(
            "tqx-say", "Send the frames of a LOG.txt the console wrote (- for standard input) and "
                       "compare the chip's replies with the recorded ones."),
        "FILE"};
    QCommandLineOption m_block{
        "block",
        QCoreApplication::translate("tqx-say", "With --replay: only the N-th export block (from 1)."), "N"};
    QCommandLineOption m_settle{
        "settle",
        QCoreApplication::translate(
            "tqx-say", "With --replay: milliseconds after a frame's replies in which any further "
                       "reply is a difference (default 300)."),
        "MS", "300"};
    QCommandLineOption m_paced{
        "paced", QCoreApplication::translate(
                     "tqx-say", "With --replay: send the frames with the gaps of their recorded times.")};
    QCommandLineOption m_printFrame{
        "print-frame",
        QCoreApplication::translate(
            "tqx-say", "Print the frames instead of sending them, one a line in hex or one C array a "
                       "frame; no device is opened."),
        "c|hex"};
    QCommandLineOption m_listen{
        "listen",
        QCoreApplication::translate(
            "tqx-say", "Listen to a board's link, reading DEVICE (the board's TX) and writing nothing; "
                       "until Ctrl+C."),
        "DEVICE"};
    QCommandLineOption m_listenReplies{
        "listen-replies",
        QCoreApplication::translate("tqx-say",
                                    "With --listen: also read the chip's replies from DEVICE (its TX)."),
        "DEVICE"};
    QCommandLineOption m_log{
        "log",
        QCoreApplication::translate("tqx-say",
                                    "With --listen: also append the session to FILE as a LOG.txt block."),
        "FILE"};
    // Parallel to kControls: m_controls[i] is the option of kControls[i].
    QList<QCommandLineOption> m_controls;
    // Parallel to kMarkups in the same way.
    QList<QCommandLineOption> m_markups;
};

// The order of the addOption calls is the order of the help text. A new option member must be
// added here as well: the parser rejects an option it was not given, and isSet() is false for it.
CommandLine::CommandLine()
{
    m_parser.setApplicationDescription(QCoreApplication::translate(
        "tqx-say", "Make the TQX2740 chip speak a text, or send it a command, from the command line.\n"
                   "With no TEXT, standard input is spoken line by line (also where TEXT is -)."));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOptions({m_port, m_emulator});
    m_parser.addOptions(m_chip.options());
    m_parser.addOptions({m_baud, m_inputEncoding, m_encoding});
    // Filled in table order, since parse() finds the command of an option by its index.
    for (const ControlOption& c : kControls) {
        m_controls << QCommandLineOption(QString::fromLatin1(c.name),
                                         QCoreApplication::translate("tqx-say", c.help));
        m_parser.addOption(m_controls.last());
    }
    m_parser.addOptions({m_frame, m_frames, m_cacheStore, m_cachePlay});
    for (const MarkupOption& m : kMarkups) {
        m_markups << QCommandLineOption(QString::fromLatin1(m.name),
                                        QCoreApplication::translate("tqx-say", m.help),
                                        QStringLiteral("LEVEL"));
        m_parser.addOption(m_markups.last());
    }
    m_parser.addOptions({m_voice, m_wait, m_timeout, m_json, m_summary, m_replay, m_block, m_settle, m_paced,
                         m_printFrame, m_listen, m_listenReplies, m_log});
    // Affects the help text only; the parser accepts positional arguments without it.
    m_parser.addPositionalArgument(
        QStringLiteral("TEXT"),
        QCoreApplication::translate("tqx-say", "Text to speak; - for standard input."),
        QStringLiteral("[TEXT...]"));
}

// Expects the values already checked and o.texts as typed, before standard input is filled in, so
// an empty list means that no TEXT was given. controlName is the option as typed, dashes included,
// and stands for --frame and --frames as well as for the commands. The first complaint wins, so
// the order of the tests decides which message is shown.
std::optional<QString> CommandLine::combinationError(const Options& o, const QString& controlName) const
{
    for (const QCommandLineOption* option : {&m_listenReplies, &m_log}) {
        if (m_parser.isSet(*option) && !o.listen)
            return QCoreApplication::translate("tqx-say", "--%1 applies to --listen only")
                .arg(option->names().first());
    }
    if (o.listen) {
        // A listener sends nothing: no chip of its own, no frames, no replay.
        for (const QCommandLineOption* option :
             {&m_port, &m_emulator, &m_replay, &m_wait, &m_timeout, &m_printFrame, &m_frame, &m_cacheStore,
              &m_cachePlay, &m_voice}) {
            // Asked with isSet(), not through Options: --wait and --timeout have defaults, so
            // their fields are filled even when nobody typed them.
            if (m_parser.isSet(*option))
                return QCoreApplication::translate("tqx-say", "--listen sends nothing: no --%1")
                    .arg(option->names().first());
        }
        // Catches the command options and --frames, which the loop above does not list.
        if (!controlName.isEmpty())
            return QCoreApplication::translate("tqx-say", "--listen sends nothing: no %1").arg(controlName);
        if (!o.markupTags.isEmpty() || !o.texts.isEmpty())
            return QCoreApplication::translate("tqx-say",
                                               "--listen sends nothing: no text or speech attribute");
        if (const QString chipOption = m_chip.firstGiven(m_parser); !chipOption.isEmpty())
            return QCoreApplication::translate("tqx-say", "--listen sends nothing: no %1").arg(chipOption);
        // Returns before the test for --port or --emulator below, which would refuse every
        // listener, as it may have neither.
        return std::nullopt;
    }
    // Printing needs no chip, so the demand for one is in the else branch. There, "o.emulator ==
    // !o.port.isEmpty()" holds when both are given (true == true) and when neither is (false ==
    // false); o.emulator then tells which of the two messages fits.
    if (o.printFrame) {
        // Frames printed go nowhere: the options of a chip and of its replies have no say.
        for (const QCommandLineOption* option :
             {&m_port, &m_emulator, &m_replay, &m_wait, &m_timeout, &m_json, &m_summary, &m_baud}) {
            if (m_parser.isSet(*option))
                return QCoreApplication::translate("tqx-say", "--print-frame sends nothing: no --%1")
                    .arg(option->names().first());
        }
        if (const QString chipOption = m_chip.firstGiven(m_parser); !chipOption.isEmpty())
            return QCoreApplication::translate("tqx-say", "--print-frame sends nothing: no %1")
                .arg(chipOption);
    } else if (o.emulator == !o.port.isEmpty())
        return o.emulator
                   ? QCoreApplication::translate("tqx-say", "--port and --emulator cannot be used together")
                   : QCoreApplication::translate("tqx-say",
                                                 "say where the chip is: --port DEVICE or --emulator");
    // Left for the case of a real chip: with --print-frame a virtual chip's option has already
    // been refused above.
    if (const QString chipOption = m_chip.firstGiven(m_parser); !chipOption.isEmpty() && !o.emulator)
        return QCoreApplication::translate("tqx-say", "%1 applies to the virtual chip only (--emulator)")
            .arg(chipOption);
    if (o.texts.count(kStdinText) > 1)
        return QCoreApplication::translate("tqx-say", "standard input (-) can be read only once");
    if (!controlName.isEmpty()) {
        if (!o.texts.isEmpty())
            return QCoreApplication::translate("tqx-say", "%1 takes no text").arg(controlName);
        // The two cache fields are optionals and are tested for being given, not for their number,
        // so "--cache-store 0" counts here too.
        if (!o.markupTags.isEmpty() || o.cacheStoreSegment || o.cachePlayTimes)
            return QCoreApplication::translate("tqx-say",
                                               "%1 cannot be combined with text, markup or cache options")
                .arg(controlName);
    }
    // --settle has a default, so o.settleMs is filled in every run; only isSet() shows that it was
    // asked for.
    for (const QCommandLineOption* option : {&m_block, &m_settle, &m_paced}) {
        if (m_parser.isSet(*option) && !o.replayFile)
            return QCoreApplication::translate("tqx-say", "--%1 applies to --replay only")
                .arg(option->names().first());
    }
    if (o.replayFile) {
        if (!o.texts.isEmpty())
            return QCoreApplication::translate("tqx-say", "--replay takes no text");
        if (!controlName.isEmpty() || !o.markupTags.isEmpty() || o.cacheStoreSegment || o.cachePlayTimes)
            return QCoreApplication::translate(
                "tqx-say", "--replay sends the file's frames only: no control, frame, markup or cache "
                           "options");
        // o.wait is Idle by default, so the field cannot tell "--wait idle" from no --wait at all.
        if (m_parser.isSet(m_wait))
            return QCoreApplication::translate(
                "tqx-say", "--replay waits for the replies the file records, not for --wait");
    }
    // Empty texts are skipped when sent: texts that are all empty, with nothing else to send,
    // would end the run at once with nothing done.
    const bool textsEmpty = !o.texts.isEmpty() && std::all_of(o.texts.begin(), o.texts.end(),
                                                              [](const QString& t) { return t.isEmpty(); });
    // Speech attributes or --cache-play still give the run something to send, so empty texts pass
    // with them. A command line with no TEXT is not caught either: textsEmpty requires at least
    // one, and parse() puts standard input there afterwards.
    if (textsEmpty && controlName.isEmpty() && o.markupTags.isEmpty() && !o.cachePlayTimes)
        return QCoreApplication::translate("tqx-say", "nothing to say: the text is empty");
    // An empty TEXT is still a TEXT here: "--cache-play 2" followed by "" passes the test above
    // and is refused by this one. With --cache-store the text is stored first, so the two options
    // together may have one.
    if (o.cachePlayTimes && !o.texts.isEmpty() && !o.cacheStoreSegment)
        return QCoreApplication::translate(
            "tqx-say", "--cache-play takes no text (add --cache-store SEGMENT to store it first)");
    return std::nullopt;
}

// Uses the parser's parse(), not process(), which would print the message and end the program
// itself; here the caller gets the outcome. Each value is checked even if a later rule forbids its
// option, so a bad value is reported before a bad combination.
ParseResult CommandLine::parse(const QStringList& arguments)
{
    if (!m_parser.parse(arguments))
        return usage(m_parser.errorText());
    // Asked before the values are read, so "--help --baud 7" still prints the help. An unknown
    // option has already failed above, even beside --help.
    if (m_parser.isSet(QStringLiteral("help")))
        return {ParseResult::Outcome::Help, {}, m_parser.helpText()};
    if (m_parser.isSet(QStringLiteral("version")))
        return {ParseResult::Outcome::Version,
                {},
                QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion() + "\n"};

    Options o;
    o.port = m_parser.value(m_port);
    o.emulator = m_parser.isSet(m_emulator);
    QString chipError;
    const std::optional<sim::ChipVoiceOptions> chip = m_chip.read(m_parser, &chipError);
    if (!chip)
        return usage(chipError);
    o.timeScale = chip->timeScale;
    o.mute = chip->mute;
    o.wavDir = chip->wavDir;
    o.chipBaudRate = chip->baudRate;
    // Tells an empty --port from a missing one. Without this, "--port ''" would get the message
    // that asks for --port or --emulator, and beside --emulator it would pass unnoticed.
    if (m_parser.isSet(m_port) && o.port.isEmpty())
        return usage(QCoreApplication::translate("tqx-say", "--port needs a device"));
    // The upper bound is only a loose limit; the table decides. Text that is no number leaves baud
    // empty, the lambda then matches no speed, and the same message covers both cases.
    const std::optional<int> baud = integerIn(m_parser.value(m_baud), 1, 1 << 30);
    const auto speed = std::find_if(serial::kLineSpeeds.begin(), serial::kLineSpeeds.end(),
                                    [&](const serial::LineSpeed& s) { return baud && s.baudRate == *baud; });
    if (speed == serial::kLineSpeeds.end())
        return usage(QCoreApplication::translate("tqx-say", "--baud takes %1, not '%2'")
                         .arg(baudList(), m_parser.value(m_baud)));
    o.baudRate = speed->baudRate;

    // Compared in lower case, so "GBK" is accepted, while the error message quotes the value as it
    // was typed.
    const QString input = m_parser.value(m_inputEncoding).toLower();
    if (input == u"utf-8" || input == u"utf8")
        o.inputEncoding = InputEncoding::Utf8;
    else if (input == u"gbk")
        o.inputEncoding = InputEncoding::Gbk;
    else
        return usage(QCoreApplication::translate("tqx-say", "--input-encoding takes utf-8 or gbk, not '%1'")
                         .arg(m_parser.value(m_inputEncoding)));

    const QString encoding = m_parser.value(m_encoding).toLower();
    const auto named = std::find_if(kEncodings.begin(), kEncodings.end(),
                                    [&](const EncodingName& e) { return encoding == QLatin1String(e.name); });
    if (named == kEncodings.end())
        return usage(QCoreApplication::translate("tqx-say", "--encoding takes %1, not '%2'")
                         .arg(encodingList(), m_parser.value(m_encoding)));
    o.encoding = int(named->encoding);

    // Names the option that has claimed the run's frames: one of kControls, --frame or --frames.
    // At most one may do so, and each later one checks this before it sets its own field. Empty
    // means that the run is made of texts, attributes, the cache, a replay or a listener.
    QString controlName;
    // Goes on after a match so that a second command is noticed. The message names the two in
    // table order, so "--pause --stop" is reported as --stop and --pause. The same command given
    // twice counts once.
    for (size_t i = 0; i < kControls.size(); ++i) {
        if (!m_parser.isSet(m_controls[qsizetype(i)]))
            continue;
        const QString name = "--" + QString::fromLatin1(kControls[i].name);
        if (!controlName.isEmpty())
            return usage(QCoreApplication::translate("tqx-say", "%1 and %2 cannot be used together")
                             .arg(controlName, name));
        controlName = name;
        o.frame = frame::control(kControls[i].command);
    }
    if (m_parser.isSet(m_frame)) {
        if (!controlName.isEmpty())
            return usage(QCoreApplication::translate("tqx-say", "%1 and --frame cannot be used together")
                             .arg(controlName));
        // value() returns the last of several values, so without this test an earlier --frame
        // would be dropped silently.
        if (m_parser.values(m_frame).size() > 1)
            return usage(QCoreApplication::translate("tqx-say", "--frame can be given once"));
        const tools::HexParse hex = tools::parseHexFrame(m_parser.value(m_frame));
        // refusedAt counts from 0; the message counts characters from 1.
        if (!hex.ok)
            return usage(QCoreApplication::translate("tqx-say",
                                                     "--frame takes hex bytes such as \"FD 00 01 21\", "
                                                     "\"0xFD 0x00 0x01 0x21\" or \"FD000121\", not "
                                                     "'%1': character %2 cannot be read")
                             .arg(m_parser.value(m_frame))
                             .arg(hex.refusedAt + 1));
        // A value can be readable and still hold no bytes, which would leave an empty frame to
        // send.
        if (hex.bytes.isEmpty())
            return usage(QCoreApplication::translate("tqx-say", "--frame needs at least one byte"));
        controlName = QStringLiteral("--frame");
        o.frame = hex.bytes;
    }
    if (m_parser.isSet(m_frames)) {
        if (!controlName.isEmpty())
            return usage(QCoreApplication::translate("tqx-say", "%1 and --frames cannot be used together")
                             .arg(controlName));
        if (m_parser.values(m_frames).size() > 1)
            return usage(QCoreApplication::translate("tqx-say", "--frames can be given once"));
        if (m_parser.value(m_frames).isEmpty())
            return usage(QCoreApplication::translate("tqx-say", "--frames needs a file"));
        controlName = QStringLiteral("--frames");
        o.framesFile = m_parser.value(m_frames);
    }

    // One row for each option that takes a whole number in a range. The reference points to a
    // member of this object and the pointer into o, and both outlive the table.
    struct Ranged {
        const QCommandLineOption& option;
        int min;
        int max;
        std::optional<int>* target;
    };
    const Ranged ranged[] = {
        {m_cacheStore, 0, frame::kCacheSegments - 1, &o.cacheStoreSegment},
        {m_cachePlay, 1, frame::kMaxCachePlays, &o.cachePlayTimes},
    };
    for (const Ranged& r : ranged) {
        if (!m_parser.isSet(r.option))
            continue;
        *r.target = integerIn(m_parser.value(r.option), r.min, r.max);
        // Tests whether the optional holds a value, not whether the number is zero: segment 0 is
        // valid and passes.
        if (!*r.target)
            return usage(QCoreApplication::translate("tqx-say", "--%1 takes a number from %2 to %3, not '%4'")
                             .arg(r.option.names().first())
                             .arg(r.min)
                             .arg(r.max)
                             .arg(m_parser.value(r.option)));
    }
    for (size_t i = 0; i < kMarkups.size(); ++i) {
        const QCommandLineOption& option = m_markups[qsizetype(i)];
        if (!m_parser.isSet(option))
            continue;
        const std::optional<int> level = integerIn(m_parser.value(option), 0, kMaxLevel);
        if (!level)
            return usage(QCoreApplication::translate("tqx-say", "--%1 takes a level from 0 to %2, not '%3'")
                             .arg(QString::fromLatin1(kMarkups[i].name))
                             .arg(kMaxLevel)
                             .arg(m_parser.value(option)));
        // Moves the level onto the slider's scale: level 0 becomes kSliderMin and kMaxLevel
        // becomes kSliderMax.
        o.markupTags << tools::sliderTag(kMarkups[i].letter, *level + tools::kSliderMin);
    }
    if (m_parser.isSet(m_voice)) {
        const std::optional<QByteArray> tag = voiceTag(m_parser.value(m_voice));
        if (!tag)
            return usage(QCoreApplication::translate("tqx-say", "--voice takes %1, not '%2'")
                             .arg(voiceList(), m_parser.value(m_voice)));
        // Appended after the loop, so the voice tag follows those of volume, speed and pitch.
        o.markupTags << *tag;
    }

    const QString wait = m_parser.value(m_wait);
    if (wait == u"accepted")
        o.wait = WaitFor::Accepted;
    else if (wait == u"idle")
        o.wait = WaitFor::Idle;
    else
        return usage(
            QCoreApplication::translate("tqx-say", "--wait takes accepted or idle, not '%1'").arg(wait));
    bool ok = false;
    const double seconds = m_parser.value(m_timeout).toDouble(&ok);
    if (!ok || !(seconds > 0) || seconds > kMaxTimeoutSeconds)
        return usage(QCoreApplication::translate(
                         "tqx-say", "--timeout takes a number of seconds above 0, up to %1, not '%2'")
                         .arg(kMaxTimeoutSeconds)
                         .arg(m_parser.value(m_timeout)));
    // Rounded to whole milliseconds but never to 0: "0.0001" is 0.1 ms, rounds to 0 and becomes 1,
    // while "1.5" becomes 1500.
    o.timeoutMs = std::max(1, int(std::lround(seconds * 1000)));
    o.json = m_parser.isSet(m_json);
    o.summary = m_parser.isSet(m_summary);
    if (m_parser.isSet(m_replay)) {
        if (m_parser.values(m_replay).size() > 1)
            return usage(QCoreApplication::translate("tqx-say", "--replay can be given once"));
        if (m_parser.value(m_replay).isEmpty())
            return usage(
                QCoreApplication::translate("tqx-say", "--replay needs a file (- for standard input)"));
        o.replayFile = m_parser.value(m_replay);
    }
    if (m_parser.isSet(m_block)) {
        // Stays empty without --block. The range only excludes numbers below 1; whether the file
        // has that many blocks cannot be known here.
        o.replayBlock = integerIn(m_parser.value(m_block), 1, INT_MAX);
        if (!o.replayBlock)
            return usage(
                QCoreApplication::translate("tqx-say", "--block takes a block number from 1, not '%1'")
                    .arg(m_parser.value(m_block)));
    }
    // Read in every run, with the default of 300 when not given. combinationError() refuses it
    // later if there is no --replay.
    const std::optional<int> settle = integerIn(m_parser.value(m_settle), 0, kMaxTimeoutSeconds * 1000);
    if (!settle)
        return usage(
            QCoreApplication::translate("tqx-say", "--settle takes milliseconds from 0 to %1, not '%2'")
                .arg(kMaxTimeoutSeconds * 1000)
                .arg(m_parser.value(m_settle)));
    o.settleMs = *settle;
    o.paced = m_parser.isSet(m_paced);

    if (m_parser.isSet(m_printFrame)) {
        const QString form = m_parser.value(m_printFrame).toLower();
        if (form == u"c")
            o.printFrame = PrintFrame::C;
        else if (form == u"hex")
            o.printFrame = PrintFrame::Hex;
        else
            return usage(QCoreApplication::translate("tqx-say", "--print-frame takes c or hex, not '%1'")
                             .arg(m_parser.value(m_printFrame)));
    }

    const struct {
        const QCommandLineOption& option;
        std::optional<QString>* target;
    } paths[] = {{m_listen, &o.listen}, {m_listenReplies, &o.listenReplies}, {m_log, &o.listenLog}};
    for (const auto& p : paths) {
        if (!m_parser.isSet(p.option))
            continue;
        // Because an empty path is refused here, an optional that is set holds a usable string,
        // and combinationError() need only ask whether o.listen is set.
        if (m_parser.values(p.option).size() > 1 || m_parser.value(p.option).isEmpty())
            return usage(
                QCoreApplication::translate("tqx-say", "--%1 takes one path").arg(p.option.names().first()));
        *p.target = m_parser.value(p.option);
    }

    o.texts = m_parser.positionalArguments();
    // Comes before standard input is filled in, so that the rules see just the texts that were
    // typed.
    if (const std::optional<QString> error = combinationError(o, controlName))
        return usage(*error);
    // Text comes from standard input when none is given and something needs it.
    const bool needsText =
        controlName.isEmpty() && !(o.cachePlayTimes && !o.cacheStoreSegment) && !o.replayFile && !o.listen;
    // "--cache-play 2" alone needs no text, but with "--cache-store 0" it does, as there is
    // something to store. Attributes alone, such as "--speed 7", also read standard input. A typed
    // empty TEXT keeps the list non-empty, so it is not replaced.
    if (needsText && o.texts.isEmpty())
        o.texts << kStdinText;
    return {ParseResult::Outcome::Run, o, {}};
}

} // namespace

// The first argument must be the program's name, which Qt's parser skips. Each call makes a new
// CommandLine, so nothing is carried over from one parse to the next.
ParseResult parseCommandLine(const QStringList& arguments)
{
    return CommandLine().parse(arguments);
}

// Returns the positions, counted from 1 and ascending, of the texts whose raw bytes are not valid
// UTF-8. options must come from parsing the same command line. rawArguments still contains the
// options and their values, so texts are recognised by comparing their decoded form. Index 0 is
// skipped as the program's name.
QList<int> textsNotUtf8(const Options& options, const QList<QByteArray>& rawArguments)
{
    QList<int> out;
    for (qsizetype i = 1; i < rawArguments.size(); ++i) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoding happens when the result is converted to a QString, so this has to be a
        // QString, not auto, for hasError() to have an answer below.
        const QString decoded = utf8.decode(rawArguments[i]);
        if (!utf8.hasError())
            continue;
        // The parser saw the decoded form; the first TEXT of that form not yet counted is it.
        for (qsizetype t = 0; t < options.texts.size(); ++t) {
            // Different bad bytes can decode to the same replacement characters, so two texts may
            // look alike. Skipping positions already taken gives the first such argument 1 and the
            // second 2, instead of 1 twice.
            if (options.texts[t] == decoded && !out.contains(int(t + 1))) {
                out << int(t + 1);
                break;
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace say
