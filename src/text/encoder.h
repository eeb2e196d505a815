#pragma once
// The conversion of the selected text into the text bytes of a synthesis or cache frame.
// Every character is first taken in its code page 936 form; GB2312 and GBK send that form,
// Big5 and the two UTF-16 byte orders look each double-byte code up in the conversion table.
// The caller writes the bytes into FrameBuff from index 5 and sets FrameByteCount to
// 5 + bytes.size().

#include "protocol/frame.h"
#include "text/conversion_table.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringView>

namespace text {

// What the window shows when the table cannot be had, in its language (marked for translation
// in the context "text::Encoder"; EncodeResult::message holds the translated text).
// clang-format off
inline constexpr const char* kTableMissingMessage = QT_TRANSLATE_NOOP("text::Encoder",
    "您目前选择的编码是Big5或Unicode（见界面右下角的编码选择）！ 找不到GBKToBig5AndUnicode.dat文件！ "
    "无法解析文件编码！ 请选择GBK编码，再合成！");
inline constexpr const char* kTableDamagedMessage = QT_TRANSLATE_NOOP("text::Encoder",
    "您目前选择的编码是Big5或Unicode（见界面右下角的编码选择）！ GBKToBig5AndUnicode.dat文件已损坏！ "
    "无法解析文件编码！ 请选择GBK编码，再合成！");
// clang-format on

struct EncodeResult {
    enum class Status { Ok, TableMissing, TableDamaged };
    Status status = Status::Ok;
    QByteArray bytes; // the text bytes; empty unless Ok
    QString message;  // what to show the user when not Ok
};

// True for Big5 and UTF-16 (modes 2..4), the encodings that need the conversion table.
constexpr bool needsTable(int encodingMode)
{
    return encodingMode == int(frame::Encoding::Big5) || frame::isUtf16(encodingMode);
}

// selection: the characters to send, already trimmed by trimLength, line breaks as CR LF.
// tableDir: the program's folder; in modes 2..4 the table is looked for there on every call.
// Never more than maxTextBytes bytes: a character that would not fit whole ends the text.
EncodeResult encodeText(QStringView selection, int encodingMode, int maxTextBytes, const QString& tableDir);

// The same with a table already at hand (ignored in modes 0 and 1, and other modes, which
// send code page 936 as it is).
EncodeResult encodeText(QStringView selection, int encodingMode, int maxTextBytes,
                        const ConversionTable& table);

} // namespace text
