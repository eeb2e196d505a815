#include "serial/line_settings.h"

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

int burstWindowMicros(int baudRate)
{
    if (baudRate <= 0)
        baudRate = 9600;
    return int((3LL * 10 * 1'000'000 + baudRate - 1) / baudRate);
}

} // namespace serial
