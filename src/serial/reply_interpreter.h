#pragma once
// What the work log says of one burst of bytes received on the serial link. Only the first two
// bytes are examined, in order; a row of the reply table writes a line, and the idle code also
// lets continuous playback send the next synthesis, before the next byte is examined.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>

namespace serial {

// The beginning of every line of a serial reply.
inline const QString kSerialReplyLead = QStringLiteral("<---- 返回：");

struct ReplyLine {
    QString line;          // without the CR LF
    std::uint8_t code = 0; // the byte that made the line
    QString meaning;       // what the line says of it: "接收成功", "软件版本号：SV1.0"
    bool idle = false;     // the chip reported itself idle (0x4F)
};

// The version line shows at most this many bytes of its burst (a version text is a dozen), then
// how long the burst was: a chip flooding the line with 0x53 cannot make a line of any length.
inline constexpr qsizetype kVersionTextBytes = 64;

// The lines of a burst; each line's text has hexPrefix ("0x" or nothing) before its code.
QList<ReplyLine> interpretBurst(QByteArrayView burst, const QString& hexPrefix);

// A line's text with hexPrefix before its code: "<---- 返回：0x41  接收成功".
QString replyText(const ReplyLine& line, const QString& hexPrefix);

// The received bytes as the version line shows them: printable ASCII as it is, any other byte
// as <NN>, so that a garbled reply can never break a line of the log.
QString burstAsText(QByteArrayView burst);

} // namespace serial
