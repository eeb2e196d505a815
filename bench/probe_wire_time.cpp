// The virtual chip takes the line's time: from a frame's write by a QSerialPort at 9600 baud to
// its 0x41 read back, for a 33-byte frame and a 4096-byte one (the longest synthesis), against the
// 10 bits a byte the line needs (34.4 ms and 4.267 s, and 1.04 ms for the 0x41 coming back).
// Prints the median, the least and the most of each.
//
//     bench_probe_wire_time [rounds of the short frame, default 50] [rounds of the long, default 3]

#include "sim/pty_chip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray synthesis(int frameBytes)
{
    const int body = frameBytes - 3;
    return QByteArray("\xFD", 1) + char(body >> 8) + char(body & 0xFF) + QByteArray("\x01\x01", 2) +
           QByteArray(body - 2, 'a');
}

// Milliseconds from the write to the 0x41, or a negative number when it did not come.
double answerMs(int frameBytes, int baud)
{
    sim::PtyChip chip;
    if (!chip.open(nullptr))
        return -1;
    QSerialPort port(chip.slavePath());
    port.setBaudRate(baud);
    if (!port.open(QIODevice::ReadWrite))
        return -1;
    // An event loop, not a polling wait: its sleeps would hold the chip's timer too.
    QEventLoop loop;
    QByteArray got;
    QElapsedTimer clock;
    qint64 answered = -1;
    QObject::connect(&port, &QSerialPort::readyRead, &loop, [&] {
        got += port.readAll();
        if (clock.isValid() && got.contains('\x41')) {
            answered = clock.nsecsElapsed();
            loop.quit();
        }
    });
    QTimer::singleShot(200, &loop, &QEventLoop::quit); // the 0x4A comes and is left behind
    loop.exec();
    got.clear();
    clock.start();
    port.write(synthesis(frameBytes));
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return answered < 0 ? -1 : double(answered) / 1e6;
}

void probe(int frameBytes, int rounds)
{
    constexpr int kBaud = 9600;
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const double m = answerMs(frameBytes, kBaud);
        if (m < 0) {
            std::printf("%d bytes: no answer\n", frameBytes);
            return;
        }
        ms.push_back(m);
    }
    std::sort(ms.begin(), ms.end());
    const double line = double(frameBytes) * 10 * 1000 / kBaud;
    std::printf("%4d bytes at %d baud (line %.1f ms): write to 0x41 median %.1f ms, least %.1f, most %.1f "
                "(median/line %.3f), %d rounds\n",
                frameBytes, kBaud, line, ms[ms.size() / 2], ms.front(), ms.back(), ms[ms.size() / 2] / line,
                rounds);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int shortRounds = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const int longRounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    probe(33, shortRounds);
    probe(4096, longRounds);
    return 0;
}
