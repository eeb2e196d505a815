#pragma once
// The text of a frame read by its encoding byte: 0 GB2312 and 1 GBK (read as GBK, which holds
// GB2312), 2 Big5, 3 UTF-16LE, 4 UTF-16BE. The one decoder of every place that shows or speaks a
// frame's text: the chip's voice, the timeline's labels and table, replay's report, the C array
// of a frame's record.

#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace text {

// The text `bytes` hold in `encoding`; an unknown encoding gives an empty text. Bytes that are
// no character read as U+FFFD; a trailing odd byte of UTF-16 is dropped.
QString decodeFrameText(QByteArrayView bytes, std::uint8_t encoding);

} // namespace text
