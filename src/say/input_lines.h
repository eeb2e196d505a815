#pragma once
// Standard input line by line, read as it arrives on the event loop: a terminal, a pipe or a
// file alike. A line ends at LF (a CR before it is dropped) or at the end of the input; both
// UTF-8 and GBK leave the byte 0x0A to the line break alone, so lines are split before they are
// decoded. Reading pauses while the reader is paused, so a large file is not read far ahead of
// the chip. A line longer than kMaxPieceBytes (a file without line breaks, /dev/zero) is handed
// on in pieces of at most that size, each cut between two characters, so memory stays bounded.

#include "say/say_options.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace say {

class InputLines : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxPieceBytes = 1 << 20;

    InputLines(int fd, InputEncoding encoding, QObject* parent = nullptr);
    ~InputLines() override;

    void start();
    void setPaused(bool paused);

Q_SIGNALS:
    // A whole line, or a piece of a long one (the next piece follows it directly).
    void line(const QString& text);
    // Line number (from 1) of a line that was not valid in the input encoding.
    void badLine(int number);
    void ended();

private:
    void readSome();
    void arrived(QByteArrayView chunk); // bytes read, split into lines
    void atEnd();
    void take(QByteArrayView bytes);
    void emitLine(QByteArray bytes, bool endsLine);
    void finish();

    int m_fd;
    InputEncoding m_encoding;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::shared_ptr<void> m_reader; // where the platform reads on a thread of its own
    QByteArray m_partial;
    int m_lineNumber = 0;
    bool m_inLine = false; // a piece of the current line has been handed on
    bool m_paused = false;
    bool m_ended = false;
};

} // namespace say
