/*
 * Reads a text of one frame per line into a list, and writes such a list back as text. Setting
 * lines that begin with "#" collect in a pending frame; the next line that is neither blank nor a
 * "#" line takes them and supplies the content, as hex bytes or else as text. A bad setting value,
 * or settings with no frame after them, fails the whole parse. The writer puts settings before the
 * content they belong to, in the form the parser takes.
 */
#include "tools/frame_list.h"

#include "protocol/frame.h"
#include "tools/hex_text.h"

#include <array>

namespace tools {

namespace {

// Indexed by the encoding number, so the order must stay that of the numbers.
constexpr std::array<const char*, frame::kEncodingCount> kEncodingNames{
    "gb2312", "gbk", "big5", "utf16le", "utf16be",
};

// The whole text must be a number from 0 to max; an empty value fails too, so "# wait" alone is an
// error. The range is checked in 64 bits, before narrowing to int.
std::optional<int> numberIn(QStringView text, int max)
{
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok || n < 0 || n > max)
        return std::nullopt;
    return int(n);
}

// A line's text without its line end and the spaces around it.
QStringView trimmed(QStringView line)
{
    return line.trimmed();
}

// A text that begins with "#" would read as a setting: it is written with a "\" in front, and
// one that begins with "\"s and then "#" with one more, so that reading drops exactly one.
bool escapedOnWriting(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at] == u'\\')
        ++at;
    return at < text.size() && text[at] == u'#';
}

} // namespace

std::optional<int> encodingNamed(QStringView name)
{
    for (size_t i = 0; i < kEncodingNames.size(); ++i)
        if (name.compare(QLatin1String(kEncodingNames[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    return std::nullopt;
}

QString encodingName(int encoding)
{
    return frame::encodingOf(encoding) ? QString::fromLatin1(kEncodingNames[size_t(encoding)]) : QString();
}

FrameListParse parseFrameList(QStringView text, int defaultEncoding)
{
    FrameListParse out;
    ListedFrame next;
    next.encoding = defaultEncoding;
    bool settingsPending = false;
    int settingsLine = 0;
    const auto fail = [&](FrameListParse::Error error, int line, QStringView value) {
        // Frames already read are dropped, so a failed parse never hands back part of a list.
        out.frames.clear();
        out.error = error;
        out.errorLine = line;
        out.value = value.toString();
        return out;
    };
    int lineNumber = 0;
    for (QStringView rawLine : text.tokenize(u'\n')) {
        // Counted before blank lines are skipped, so that reported numbers match the text as
        // typed.
        ++lineNumber;
        const QStringView line = trimmed(rawLine);
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'#')) {
            const QStringView body = line.sliced(1).trimmed();
            const qsizetype space = body.indexOf(u' ');
            const QStringView word = space < 0 ? body : body.first(space);
            const QStringView value = space < 0 ? QStringView() : body.sliced(space + 1).trimmed();
            if (word == u"name") {
                next.name = value.toString();
            } else if (word == u"text" && value.isEmpty()) {
                next.isText = true;
            } else if (word == u"encoding") {
                const std::optional<int> encoding = encodingNamed(value);
                if (!encoding)
                    return fail(FrameListParse::Error::Encoding, lineNumber, value);
                next.encoding = *encoding;
            } else if (word == u"repeat") {
                const std::optional<int> n = numberIn(value, kMaxRepeat);
                if (!n)
                    return fail(FrameListParse::Error::Repeat, lineNumber, value);
                next.repeat = *n;
            } else if (word == u"wait") {
                const std::optional<int> n = numberIn(value, kMaxWaitMs);
                if (!n)
                    return fail(FrameListParse::Error::Wait, lineNumber, value);
                next.waitMs = *n;
            } else {
                // Skips the pending mark below, so a comment may end the text without counting as
                // an unclaimed setting. "# text" followed by more words also lands here.
                continue; // a comment
            }
            // Keeps the first line of a group of settings, which is the one an unclaimed group is
            // reported at.
            if (!settingsPending)
                settingsLine = lineNumber;
            settingsPending = true;
            continue;
        }
        ListedFrame frame = next;
        frame.line = lineNumber;
        // Without "# text", a line that does not parse as hex, or gives no bytes, still becomes
        // text.
        if (!frame.isText) {
            const HexParse hex = parseHexFrame(line);
            if (hex.ok && !hex.bytes.isEmpty())
                frame.bytes = hex.bytes;
            else
                frame.isText = true;
        }
        // "\#a" loses its backslash and reads as "#a", while "\a" keeps it, since no "#" follows
        // the backslashes.
        if (frame.isText)
            frame.text =
                (line.startsWith(u'\\') && escapedOnWriting(line) ? line.sliced(1) : line).toString();
        out.frames << frame;
        // Settings hold for one frame only; the encoding too goes back to the caller's default.
        next = ListedFrame{};
        next.encoding = defaultEncoding;
        settingsPending = false;
    }
    if (settingsPending)
        return fail(FrameListParse::Error::Unclaimed, settingsLine, {});
    return out;
}

QString writeFrameList(const QList<ListedFrame>& frames)
{
    QString out;
    for (const ListedFrame& f : frames) {
        if (!f.name.isEmpty())
            out += QStringLiteral("# name ") + f.name + u'\n';
        if (f.repeat != 1)
            out += QStringLiteral("# repeat %1\n").arg(f.repeat);
        if (f.waitMs != 0)
            out += QStringLiteral("# wait %1\n").arg(f.waitMs);
        if (f.isText) {
            // "# text" is written even for plain words, so that a text that also parses as hex is
            // not read back as bytes. The encoding is always named because the reader's default
            // may differ.
            out += QStringLiteral("# text\n# encoding ") + encodingName(f.encoding) + u'\n';
            out += (escapedOnWriting(f.text) ? QStringLiteral("\\") : QString()) + f.text + u'\n';
        } else {
            QString hex;
            // Two digits per byte, so 0x0A gives "0A"; the cast keeps bytes from 0x80 up from
            // turning negative where char is signed.
            for (const char c : f.bytes)
                hex += QStringLiteral("%1 ").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
            out += hex.trimmed() + u'\n';
        }
    }
    return out;
}

} // namespace tools
