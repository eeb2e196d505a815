#pragma once
// A frame as C source for a microcontroller's firmware: comments that say what the frame is and
// what text it carries, then `static const uint8_t NAME[] = {0xFD, …};`. The text is decoded by
// the frame's own encoding byte with text::decodeFrameText (a cache store's text as GBK, the
// frame names none); a line break or another character that is no printable text is shown as a
// stand-in (␍ ␊ for CR LF, ␀…␟ and ␡ for the other control codes, <U+2028> for the rest), so
// that the comment stays on its lines and the text's own line breaks are seen. Each comment line
// of text is written between quotes, so that none ends in a backslash, which would join the next
// source line to it.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace text {

// Lines joined by LF, the last one ended by LF too. name: the array's name.
QString frameCArray(QByteArrayView frame, QStringView name = u"frame");

// What the frame is: "合成（0x01），GBK，9 字节", "停止（0x02），4 字节", "不是完整的帧，3 字节".
QString frameDescription(QByteArrayView frame);

// The text of a frame that carries one (synthesis, cache store) decoded, or a null string.
QString frameTextOf(QByteArrayView frame);

// The text with every character that is no printable text replaced by its stand-in.
QString withStandIns(QStringView text);

} // namespace text
