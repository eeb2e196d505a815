/*
 * Assembles command frames as byte arrays or writes a header into a buffer the caller supplies;
 * control() and synthesis() both go through build().
 */
#include "protocol/frame.h"

namespace frame {

QByteArray build(std::uint8_t command, QByteArrayView params, QByteArrayView text)
{
    // Leaves out the head and the length field itself: 26 text bytes with an encoding byte give
    // 28, hence FD 00 1C 01. The total must fit 16 bits.
    const qsizetype length = 1 + params.size() + text.size();
    QByteArray out;
    out.reserve(3 + length);
    out.append(char(kHead));
    out.append(char((length >> 8) & 0xFF));
    out.append(char(length & 0xFF));
    out.append(char(command));
    out.append(params);
    out.append(text);
    return out;
}

QByteArray control(Command command)
{
    return build(command);
}

QByteArray synthesis(std::uint8_t encoding, QByteArrayView text)
{
    const char enc = char(encoding);
    return build(Command::Synthesis, QByteArrayView(&enc, 1), text);
}

void writeHeader(QByteArray& buffer, int byteCount, Command command)
{
    const int length = byteCount - 3;
    buffer[0] = char(kHead);
    buffer[1] = char((length >> 8) & 0xFF);
    buffer[2] = char(length & 0xFF);
    buffer[3] = char(command);
}

std::uint8_t cachePlayByte(int plays, int encoding)
{
    // Three plays with encoding 1 give 0x31; 16 plays wrap to 0.
    return std::uint8_t(((plays & 0x0F) * 16) + encoding);
}

int lengthField(QByteArrayView frame)
{
    if (frame.size() < 3)
        return -1;
    // The unsigned casts keep a byte of 0x80 or more from sign-extending where char is signed.
    return (std::uint8_t(frame[1]) << 8) | std::uint8_t(frame[2]);
}

} // namespace frame
