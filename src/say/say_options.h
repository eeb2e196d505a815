#pragma once
// tqx-say's command line: where the chip is, what to send, how long to wait, how to print.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace say {

enum class WaitFor {
    Accepted, // the last frame taken (0x41); the frames before it still wait for idle
    Idle,     // every frame taken and, where it speaks, spoken (0x4F)
};

enum class InputEncoding { Utf8, Gbk };

// --print-frame: the frames are printed, not sent (no device is opened).
enum class PrintFrame { Hex, C };

// "-" among the texts stands for standard input, read line by line at that place.
inline const QString kStdinText = QStringLiteral("-");

struct Options {
    QString port; // --port DEVICE
    bool emulator = false;
    double timeScale = 1.0;
    bool mute = false; // the virtual chip's voice
    QString wavDir;
    int chipBaudRate = 0; // --chip-baud, 0: the line's
    int baudRate = 9600;
    QStringList texts; // the TEXT arguments in order; "-" for standard input
    InputEncoding inputEncoding = InputEncoding::Utf8;
    int encoding = 1;                // encoding byte of the frames, GBK
    QList<QByteArray> markupTags;    // sent before the text, in this order
    std::optional<QByteArray> frame; // a control frame or --frame: the one frame to send
    // --frames FILE: a file of frames (tools/frame_list.h), sent in order with its repeats.
    std::optional<QString> framesFile;
    std::optional<int> cacheStoreSegment;
    std::optional<int> cachePlayTimes;
    WaitFor wait = WaitFor::Idle;
    int timeoutMs = 10000;
    bool json = false;
    bool summary = false; // --summary: the session's figures on standard error at the end

    // --replay FILE ("-": standard input): the frames of a LOG.txt sent again, the replies compared.
    std::optional<QString> replayFile;
    std::optional<int> replayBlock; // --block N, from 1: only that export block
    int settleMs = 300;             // after the replies a frame owes, more are a difference
    bool paced = false;             // frames go out with the gaps of their recorded times

    std::optional<PrintFrame> printFrame; // --print-frame c|hex

    // --listen DEVICE [--listen-replies DEVICE] [--log FILE]: a tapped link, read only.
    std::optional<QString> listen;
    std::optional<QString> listenReplies;
    std::optional<QString> listenLog;

    // True when the texts come (also) from standard input.
    bool readsStdin() const { return texts.contains(kStdinText); }
};

// The TEXT arguments (positions from 1 among options.texts) whose bytes on the command line
// were not valid UTF-8: their bad bytes went out as "?" and are worth a warning, as bad lines of
// standard input are. rawArguments: the program's argv, the program's name first.
QList<int> textsNotUtf8(const Options& options, const QList<QByteArray>& rawArguments);

struct ParseResult {
    enum class Outcome { Run, Help, Version, UsageError };
    Outcome outcome = Outcome::UsageError;
    Options options;
    QString text; // the help or version text, or what was wrong (one line, no program name)
};

// arguments: the whole command line, the program's name first.
ParseResult parseCommandLine(const QStringList& arguments);

} // namespace say
