#pragma once
// The work log's text, held once and compactly: UTF-8 in chunks of about 64 KiB, each with the
// offsets of the lines that begin in it. An append costs the same at any length of the log (no
// chunk is ever moved, copied or grown past its size), a line is found by a binary search over
// the chunks, and clearing gives the memory back. The text is kept exactly as appended, every
// character of it; code page 936 comes in only when the log leaves the console.
//
// Lines are what the log box shows: the text between line breaks, a break being CR LF, a lone
// CR or LF, U+2028 or U+2029, as a text box takes them. A text of n breaks has n + 1 lines, the
// last one empty when the text ends with a break (where the caret stands after a record).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <vector>

namespace core {

class LogStore {
public:
    // A place in the log: a line and a position in it, counted in UTF-16 units of the line's
    // text (without its break).
    struct Position {
        qint64 line = 0;
        qsizetype column = 0;
        friend auto operator<=>(const Position&, const Position&) = default;
    };

    LogStore();

    void append(QStringView text);
    // Empties the log and gives its memory back.
    void clear();

    qint64 lineCount() const { return m_lineCount; }
    // How often the store was emptied: a reader that keeps figures of it knows they are void.
    quint64 clearings() const { return m_clearings; }
    bool isEmpty() const { return m_bytes == 0; }
    // UTF-8 bytes of the text, breaks included.
    qint64 byteCount() const { return m_bytes; }
    // What the store takes in memory (its chunks' capacities and line tables).
    qint64 memoryBytes() const;

    // A line's text without its break; empty beyond the end.
    QString line(qint64 index) const;
    QByteArrayView lineBytes(qint64 index) const;
    // The end of the log: the last line and its length.
    Position end() const;

    // The whole text as it was appended.
    QString text() const;
    // The text from one place to another, each break in between given as `lineBreak`.
    QString text(Position from, Position to, QStringView lineBreak) const;

    // The text as a screen reader counts it: UTF-16 units, each line break one character (CR LF
    // too), as the lines are joined by LF. The count is kept per chunk, so that a place is found
    // by a binary search over the chunks and a walk through one chunk's bytes.
    qint64 characterCount() const;
    qint64 characterOffset(Position at) const;
    Position positionAtCharacter(qint64 offset) const;

    // The chunks, in order, for a reader that goes through the whole text piece by piece (an
    // export, a save): chunk i holds whole lines, breaks included.
    qsizetype chunkCount() const { return qsizetype(m_chunks.size()); }
    QByteArrayView chunkBytes(qsizetype index) const { return m_chunks[size_t(index)].bytes; }
    qsizetype chunkOfLine(qint64 line) const;
    qint64 chunkFirstLine(qsizetype index) const { return m_chunks[size_t(index)].firstLine; }
    // The chunks as arrays that share the store's memory (a full chunk never changes again).
    QList<QByteArray> chunks() const;

    static constexpr qsizetype kChunkBytes = 64 * 1024;

private:
    struct Chunk {
        QByteArray bytes;
        std::vector<quint32> starts; // byte offsets of the lines that begin in this chunk
        qint64 firstLine = 0;
        qint64 firstCharacter = 0; // characters before the chunk, counted as characterCount()
        qint64 characters = 0;
    };
    const Chunk* chunkOf(qint64 line) const;
    void startChunk(qsizetype capacity);

    std::vector<Chunk> m_chunks;
    qint64 m_lineCount = 1;
    qint64 m_bytes = 0;
    quint64 m_clearings = 0;
};

} // namespace core
