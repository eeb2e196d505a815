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

// A version text's burst ends at a quiet gap: four character times (10 bits each at 8N1) without a new
// byte, but never less than 5 ms, since the system may run the console or hand over received
// bytes a few milliseconds late. The chip's replies to separate frames are further apart.
int burstGapMicros(int baudRate);
// A chip that never stops sending still gets its lines: a burst ends at the latest this long
// after its first byte, 100 ms or 64 character times, whichever is longer.
int burstCapMicros(int baudRate);

// Received bytes held unread at most. Beyond it the port stops reading, and the line (the
// system's buffer, a real UART's overrun) holds or drops what the chip sends; a burst of this
// many bytes ends at once.
inline constexpr int kReadBufferBytes = 1024;

} // namespace serial
