#pragma once
// Frames found in the bytes a board sends to its chip, as a listener on the line sees them: it
// may start in the middle of a frame, meet garbage, or a frame cut short. Bytes before a 0xFD are
// skipped; a 0xFD, a length and that many bytes are a frame, read as the chip reads it (a length
// of 0 is none, a frame whose bytes stop for more than 100 ms is cut). A listener that started
// in the middle of a frame may take a 0xFD inside its text for a head: a frame that is no
// frame of the chip's (an unknown command, an encoding above 4) counts only when the line goes
// quiet after it or the next byte is a 0xFD, else its head is skipped and the search goes on
// from the byte after it. Every byte is either in a frame or told as skipped, with why.
//
// Pure: bytes and their times (µs of the caller's clock) in, events out.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

#include <optional>

namespace say {

class LinkFramer {
public:
    static constexpr qint64 kStallUs = 100'000; // the chip's own bound on a pause inside a frame

    enum class Skip {
        Garbage,    // bytes before a frame head
        CutFrame,   // a head and a length whose bytes stopped coming
        FalseStart, // a head that began no frame
    };
    struct Event {
        bool frame = false; // a frame; otherwise skipped bytes
        QByteArray bytes;
        qint64 atUs = 0; // the time of its last byte
        Skip skip = Skip::Garbage;
    };

    void add(QByteArrayView bytes, qint64 atUs);
    // Stalls and quiet lines that have come due by `nowUs`.
    void advance(qint64 nowUs);
    // The line has ended: what is held is told.
    void finish(qint64 nowUs);
    std::optional<qint64> nextDeadline() const;
    QList<Event> take() { return std::exchange(m_events, {}); }

    // A frame the chip would take: a known command with the parameters it needs.
    static bool chipFrame(QByteArrayView frame);

private:
    void feed(char byte, qint64 atUs);
    void falseStart(qint64 atUs);
    void flushJunk(qint64 atUs, Skip why);
    void emitFrame();

    QByteArray m_candidate; // from its 0xFD
    QByteArray m_junk;      // skipped, not yet told
    Skip m_junkWhy = Skip::Garbage;
    bool m_awaiting = false; // a whole candidate that needs what follows to count
    qint64 m_lastUs = 0;
    QList<Event> m_events;
};

// The bytes a chip sends, read one by one as its answers: the codes of the reply table, the
// version text ('S' and the printable characters after it, up to 64 and until the line is quiet
// for 20 ms), and bytes that are none of these (a wrong line speed, a garbled reply) told as such.
class ReplyReader {
public:
    static constexpr qint64 kVersionQuietUs = 20'000;

    struct Event {
        QByteArray bytes; // one code, or the version text
        qint64 atUs = 0;
        bool reply = true; // false: bytes that are no reply
    };

    void add(QByteArrayView bytes, qint64 atUs);
    void advance(qint64 nowUs);
    void finish(qint64 nowUs);
    std::optional<qint64> nextDeadline() const;
    QList<Event> take() { return std::exchange(m_events, {}); }

private:
    void endVersion();
    void flushJunk();

    QByteArray m_version;
    QByteArray m_junk;
    qint64 m_lastUs = 0;
    QList<Event> m_events;
};

} // namespace say
