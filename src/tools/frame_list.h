#pragma once
// A list of frames as text: the file of `tqx-say --frames FILE` and the window's 常用帧 (saved
// frames), which keeps its list in the remembered settings in the same form, so that a bench
// script and the window share them.
//
// One frame a line: hex bytes (anything parseHexFrame takes: "FD 00 01 21", "0xFD 0x00 …",
// "FD000121", a work-log record's "----> " line) or else a text to speak, sent as a synthesis
// frame. Lines that begin with "#" say something of the frame line that follows them:
//   # name NAME      its name (the window's button and list)
//   # text           the line is a text even if it reads as hex ("ABCD")
//   # encoding NAME  the text's encoding: gb2312, gbk, big5, utf16le, utf16be
//   # repeat N       sent N times in all (0: until stopped)
//   # wait MS        from one sending of it to the next (and to the line after it) at least MS
//                    milliseconds
// Every other line beginning with "#", and every empty line, is a comment. A text that begins
// with "#" is written "\#…" (and one that begins with "\#" as "\\#…"): of a text line that begins
// with "\"s and then "#", reading drops one "\". A repeat never
// queues a frame behind one that was not answered: whoever sends waits for the answer (or its
// deadline) as well as for the time.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace tools {

struct ListedFrame {
    QString name; // may be empty
    bool isText = false;
    QByteArray bytes; // hex: the frame's bytes
    QString text;     // text: what is spoken
    int encoding = 1; // text: the encoding byte (0 GB2312 … 4 UTF-16BE); GBK unless named
    int repeat = 1;   // sendings in all; 0: until stopped
    int waitMs = 0;   // least time from one sending to the next
    int line = 0;     // where it stands in the text, from 1

    bool operator==(const ListedFrame&) const = default;
};

struct FrameListParse {
    enum class Error {
        None,
        Repeat,    // "# repeat" without a number from 0 to kMaxRepeat
        Wait,      // "# wait" without a number from 0 to kMaxWaitMs
        Encoding,  // "# encoding" without one of the names
        Unclaimed, // "# name", "# text" or another setting with no frame line after it
    };
    QList<ListedFrame> frames;
    Error error = Error::None;
    int errorLine = 0; // from 1
    QString value;     // what the line gave

    bool ok() const { return error == Error::None; }
};

// The bounds a list may give.
inline constexpr int kMaxRepeat = 1'000'000;
inline constexpr int kMaxWaitMs = 24 * 3600 * 1000;

// defaultEncoding: a text's encoding where no "# encoding" line names one.
FrameListParse parseFrameList(QStringView text, int defaultEncoding = 1);
// The list written back in the same form (LF line ends); parseFrameList reads it as it was.
QString writeFrameList(const QList<ListedFrame>& frames);
// The encodings' names in a list, by encoding byte; nullopt for a name that is none.
std::optional<int> encodingNamed(QStringView name);
QString encodingName(int encoding);

} // namespace tools
