#pragma once
// What tqx-say prints on standard output: every frame sent and every reply, in the work log's
// own lines, or with --json one object a line with the time in milliseconds since the start
// (monotonic), for scripts that measure the chip:
//   {"t":12.500,"sent":"FD 00 06 01 01 C4 E3 BA C3"}
//   {"t":15.900,"reply":"41","text":"接收成功"}
// Lines are written whole and flushed at once, so a pipe sees each as it happens.

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace serial {
struct ReplyLine;
}

namespace say {

class Output {
public:
    Output(std::FILE* out, bool json);

    void sent(QByteArrayView frame);
    void reply(const serial::ReplyLine& line);

private:
    void write(const QString& text);
    QString stamp() const;

    std::FILE* m_out;
    bool m_json;
    QElapsedTimer m_clock;
};

// A JSON string literal of `s`, quotes included.
QString jsonString(const QString& s);

} // namespace say
