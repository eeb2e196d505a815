#pragma once
// Code page 936 (GBK), the console's native form of text, and the size rule that trims a
// selection to one frame. Code page 936 is ICU's "windows-936-2000": ASCII, 0x80 for the
// euro sign, 0xFF for U+F8F5, and the double-byte codes 0x8140..0xFEFE.
//
// Text is counted in UTF-16 units, the way the send-text box counts characters: a unit that
// code page 936 lacks (including each half of a surrogate pair, and the invisible format
// characters ICU would silently drop) is one character, sent as "?" and counted one byte.

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

namespace text {

constexpr int kEuroGbk = 0x80;         // the one code page 936 byte above ASCII besides 0xFF
constexpr int kEuroBig5 = 0xA3E1;      // the euro sign in Windows Big5
constexpr char kUnrepresentable = '?'; // what code page 936 cannot represent is sent as

QByteArray toGbk(QStringView s);

// Invalid or truncated sequences become U+FFFD. Converts in large chunks, so a file of tens
// of megabytes takes a fraction of a second.
QString fromGbk(QByteArrayView bytes);

// 0x00..0xFF for a single-byte character, lead << 8 | trail for a double-byte one, -1 when
// code page 936 cannot represent the unit.
int gbkCode(QChar c);

// Frame bytes the character takes in the given encoding (0 GB2312, 1 GBK, 2 Big5,
// 3 UTF-16LE, 4 UTF-16BE): 2 for a double-byte character or in UTF-16, else 1. In Big5 the
// euro sign also takes 2, since it goes out as A3E1: the size rule must equal what is sent.
int charSize(QChar c, int encodingMode);

// Number of characters to keep: the longest beginning of the selection whose size by
// charSize is at most maxTextBytes (the whole selection when it fits).
int trimLength(QStringView selection, int maxTextBytes, int encodingMode);

} // namespace text
