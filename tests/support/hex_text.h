#pragma once
// Bytes in tests are written as the work log writes them: two hex digits a byte, one space
// between bytes ("FD 00 01 02").

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <cctype>
#include <string>

namespace support {

// "FD 00 01 02" → the four bytes; "" → none. Anything else is a mistake in the test and stops it.
inline QByteArray fromHex(const char* spaced)
{
    const QByteArray text(spaced);
    const bool wellFormed = text.isEmpty() || (text.size() % 3 == 2 && [&] {
                                for (qsizetype i = 0; i < text.size(); ++i) {
                                    const char c = text[i];
                                    const bool digit = std::isxdigit(static_cast<unsigned char>(c)) != 0;
                                    if (i % 3 == 2 ? c != ' ' : !digit)
                                        return false;
                                }
                                return true;
                            }());
    if (!wellFormed)
        qFatal("not hex bytes spaced one by one: \"%s\"", spaced);
    return QByteArray::fromHex(text);
}

// The bytes as "FD 00 01 02".
inline std::string hex(QByteArrayView bytes)
{
    return QByteArray(bytes.data(), bytes.size()).toHex(' ').toUpper().toStdString();
}

} // namespace support
