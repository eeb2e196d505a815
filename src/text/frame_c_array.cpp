/*
 * Turns the bytes of a frame into C source: a comment describing the frame, comment lines with its
 * text, then the array. frameCArray() puts these together from frameDescription() and
 * frameTextOf(), and passes the text through withStandIns() one character at a time. A frame that
 * fails wellFormed() is described as incomplete and shows no text, but its bytes are still listed.
 */
#include "text/frame_c_array.h"

#include "protocol/frame.h"
#include "text/frame_text.h"

#include <QStringList>

#include <array>
#include <cstdint>

namespace text {

namespace {

constexpr int kCommandIndex = 3;
constexpr int kParameterIndex = 4;
constexpr qsizetype kBytesOnOneLine = 16; // a longer frame gets a line of its own for each 16
constexpr qsizetype kTextLineChars = 40;  // characters of text in one comment line

struct CommandName {
    frame::Command command;
    const char* name; // the window's caption of the button that sends it
};

constexpr std::array<CommandName, 10> kCommandNames{{
    {frame::Command::Synthesis, "合成"},
    {frame::Command::Stop, "停止"},
    {frame::Command::Pause, "暂停"},
    {frame::Command::Resume, "恢复"},
    {frame::Command::StatusQuery, "查询"},
    {frame::Command::Standby, "STANDBY"},
    {frame::Command::CacheStore, "缓存存储"},
    {frame::Command::CachePlay, "缓存播放"},
    {frame::Command::VersionQuery, "内部版本查询"},
    {frame::Command::WakeUp, "唤醒"},
}};

constexpr std::array<const char*, 5> kEncodingNames{{"GB2312", "GBK", "Big5", "UTF-16LE", "UTF-16BE"}};

// A number past the table is shown in hex instead of being used as an index: 7 gives "编码 0x07".
QString encodingName(std::uint8_t encoding)
{
    return encoding < kEncodingNames.size() ? QString::fromLatin1(kEncodingNames[encoding])
                                            : QStringLiteral("编码 0x%1").arg(encoding, 2, 16, QChar(u'0'));
}

// The size is tested first, so that the head and length are read only from a frame that reaches
// its command byte. The length field counts what follows the first three bytes: 1 for a four-byte
// stop frame, 6 for a frame of nine bytes.
bool wellFormed(QByteArrayView frame)
{
    return frame.size() > kCommandIndex && std::uint8_t(frame[0]) == frame::kHead &&
           frame::lengthField(frame) == frame.size() - 3;
}

// The cast keeps a byte such as 0xFD from being formatted as a negative number where char is
// signed. Only the digits are put in upper case, so the prefix stays "0x".
QString hexByte(char c)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(std::uint8_t(c), 2, 16, QChar(u'0')).toUpper();
}

} // namespace

QString frameDescription(QByteArrayView frame)
{
    const QString size = QStringLiteral("%1 字节").arg(frame.size());
    if (!wellFormed(frame))
        return QStringLiteral("不是完整的帧，") + size;
    const auto command = std::uint8_t(frame[kCommandIndex]);
    // A command not in the table keeps this general word; its hex value, added below, still tells
    // which it is.
    QString name = QStringLiteral("命令");
    for (const CommandName& c : kCommandNames) {
        if (std::uint8_t(c.command) == command)
            name = QString::fromUtf8(c.name);
    }
    QStringList parts{QStringLiteral("%1（%2）").arg(name, hexByte(char(command)))};
    // The byte after the command means something different for each command: an encoding for
    // synthesis, a segment for a cache store, and for cache play a count in the high four bits
    // with the encoding in the low four. There 0x31 reads as 3 times, GBK. Other commands show no
    // parameter.
    const bool hasParameter = frame.size() > kParameterIndex;
    const auto parameter = hasParameter ? std::uint8_t(frame[kParameterIndex]) : 0;
    if (hasParameter && command == std::uint8_t(frame::Command::Synthesis))
        parts << encodingName(parameter);
    else if (hasParameter && command == std::uint8_t(frame::Command::CacheStore))
        parts << QStringLiteral("段 %1").arg(parameter);
    else if (hasParameter && command == std::uint8_t(frame::Command::CachePlay))
        parts << QStringLiteral("%1 次").arg(parameter >> 4) << encodingName(parameter & 0x0F);
    parts << size;
    return parts.join(QStringLiteral("，"));
}

QString withStandIns(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // Goes by code points, so a surrogate pair is judged as one character. Control codes map by
    // offset: CR, 0x0D, becomes U+240D. The line and paragraph separators are excluded by category
    // because isPrint() accepts them. The hex form is padded to four digits, so U+00AD gives
    // <U+00AD>.
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x20)
            out += QChar(char16_t(0x2400 + c));
        else if (c == 0x7F)
            out += QChar(char16_t(0x2421));
        else if (QChar::isPrint(c) && QChar::category(c) != QChar::Separator_Line &&
                 QChar::category(c) != QChar::Separator_Paragraph)
            out += QChar::fromUcs4(c); // no string of its own: a listener makes thousands a second
        else
            out += QStringLiteral("<U+%1>").arg(
                QString::number(quint32(c), 16).toUpper().rightJustified(4, u'0'));
    }
    return out;
}

QString frameTextOf(QByteArrayView frame)
{
    // A frame that ends with its header has no text; this test also guarantees that the parameter
    // byte read below exists.
    if (!wellFormed(frame) || frame.size() <= frame::kHeaderSize)
        return QString();
    const auto command = std::uint8_t(frame[kCommandIndex]);
    const QByteArrayView text = frame.sliced(frame::kHeaderSize);
    if (command == std::uint8_t(frame::Command::Synthesis))
        return decodeFrameText(text, std::uint8_t(frame[kParameterIndex]));
    // A cache store names no encoding; the console's own is GBK.
    if (command == std::uint8_t(frame::Command::CacheStore))
        return decodeFrameText(text, std::uint8_t(frame::Encoding::Gbk));
    return QString();
}

QString frameCArray(QByteArrayView frame, QStringView name)
{
    QStringList lines{QStringLiteral("// ") + frameDescription(frame)};
    // The text's lines as the chip reads them: a comment line ends after each LF and every 40
    // characters.
    const QString text = frameTextOf(frame);
    QString piece;
    qsizetype chars = 0;
    const auto flush = [&] {
        lines << QStringLiteral("// \"") + piece + QStringLiteral("\"");
        piece.clear();
        chars = 0;
    };
    for (const char32_t c : QStringView(text).toUcs4()) {
        piece += withStandIns(QString::fromUcs4(&c, 1));
        ++chars;
        if (c == u'\n' || chars == kTextLineChars)
            flush();
    }
    // Only an unfinished line is left to write: 41 characters without a LF give lines of 40 and 1,
    // while exactly 40 give no empty second line.
    if (chars > 0)
        flush();

    const QString head = QStringLiteral("static const uint8_t ") + name.toString() + QStringLiteral("[] = {");
    QStringList items;
    for (const char c : frame)
        items << hexByte(c);
    // Standard C has no arrays of length zero, so an empty frame gets a comment instead of a
    // declaration.
    if (items.isEmpty()) {
        lines << QStringLiteral("// 没有字节");
    } else if (items.size() <= kBytesOnOneLine) {
        lines << head + items.join(QStringLiteral(", ")) + QStringLiteral("};");
    } else {
        lines << head;
        for (qsizetype i = 0; i < items.size(); i += kBytesOnOneLine) {
            // With 17 bytes, the row at i = 0 ends in a comma and the row at i = 16, holding one
            // byte, does not.
            const bool last = i + kBytesOnOneLine >= items.size();
            lines << QStringLiteral("    ") + items.mid(i, kBytesOnOneLine).join(QStringLiteral(", ")) +
                         (last ? QString() : QStringLiteral(","));
        }
        lines << QStringLiteral("};");
    }
    return lines.join(u'\n') + u'\n';
}

} // namespace text
