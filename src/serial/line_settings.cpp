/*
 * Builds the window's two lists and gives the gap and cap of a reply burst, each the larger of a
 * fixed floor and a number of character times at the line speed.
 */
#include "serial/line_settings.h"

#include <QtGlobal>
#include <algorithm>

namespace serial {

QStringList portListTexts()
{
    QStringList out;
    for (int i = 1; i <= kPortCount; ++i)
        out << QStringLiteral("COM%1").arg(i);
    return out;
}

QStringList lineSpeedListTexts()
{
    QStringList out;
    for (const LineSpeed& speed : kLineSpeeds)
        out << QString::fromUtf8(speed.listText);
    return out;
}

namespace {

constexpr int kBitsPerCharacter = 10;
constexpr int kGapCharacters = 4;
constexpr int kGapFloorMicros = 5'000;
constexpr int kCapCharacters = 64;
constexpr int kCapFloorMicros = 100'000;

int characterTimesMicros(int characters, int baudRate)
{
    if (baudRate <= 0)
        baudRate = 9600;
    // Rounded up so that the wait is never short: 4 characters at 4800 baud give 8334 µs, above
    // the gap floor; at 9600 they give 4167, and the floor holds.
    return int((qint64(characters) * kBitsPerCharacter * 1'000'000 + baudRate - 1) / baudRate);
}

} // namespace

int burstGapMicros(int baudRate)
{
    return std::max(kGapFloorMicros, characterTimesMicros(kGapCharacters, baudRate));
}

int burstCapMicros(int baudRate)
{
    return std::max(kCapFloorMicros, characterTimesMicros(kCapCharacters, baudRate));
}

} // namespace serial
