#pragma once
// The line-speed list and the port list of the window, and the time a reply burst is gathered.

#include <QString>
#include <QStringList>
#include <array>

namespace serial {

struct LineSpeed {
    const char* listText;
    const char* settings;
    int baudRate;
};

inline constexpr std::array<LineSpeed, 4> kLineSpeeds{{
    {"波特率4800", "4800,N,8,1", 4800},
    {"波特率9600", "9600,N,8,1", 9600},
    {"波特率57600", "57600,N,8,1", 57600},
    {"波特率115200", "115200,N,8,1", 115200},
}};

inline constexpr int kPortCount = 20;

QStringList portListTexts();      // "COM1" .. "COM20"
QStringList lineSpeedListTexts(); // "波特率4800" ..

// A reply burst is gathered for three character times (10 bits each at 8N1) after its first
// byte: 6.25 ms at 4800 baud, 0.26 ms at 115200.
int burstWindowMicros(int baudRate);

} // namespace serial
