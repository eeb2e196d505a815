/*
 * Holds a growing text as UTF-8 chunks, each with the byte offsets at which its lines start and
 * the number of its first line and first character. append() writes only to the last chunk and
 * opens a new one only at a line start, so a line's bytes lie within one chunk. The readers find a
 * chunk by binary search over those first numbers, then cut or decode just the lines they need.
 * There is at least one chunk and one line, the last line being the one still open, perhaps empty.
 * Columns and character offsets count UTF-16 units, and a line break counts as one.
 */
#include "log/log_store.h"

#include <QStringDecoder>
#include <algorithm>

namespace core {

namespace {

// The break that ends a line's bytes, if any: CR LF, CR, LF, U+2028 or U+2029 in UTF-8.
qsizetype breakLength(QByteArrayView line)
{
    const qsizetype n = line.size();
    if (n == 0)
        return 0;
    // Only the tail is looked at: "ab\r\n" gives 2, which leaves "ab" once lineBytes() chops it.
    const char last = line[n - 1];
    if (last == '\n')
        return n >= 2 && line[n - 2] == '\r' ? 2 : 1;
    if (last == '\r')
        return 1;
    if (n >= 3 && uchar(line[n - 3]) == 0xE2 && uchar(line[n - 2]) == 0x80 &&
        (uchar(last) == 0xA8 || uchar(last) == 0xA9))
        return 3;
    return 0;
}

// The UTF-16 units of a line's UTF-8 bytes, without decoding them.
qint64 charactersOf(QByteArrayView bytes)
{
    qint64 units = 0;
    for (const char b : bytes) {
        const uchar c = uchar(b);
        // The bytes 41 F0 9F 98 80 give 1 + 2 = 3: continuation bytes (10xxxxxx) add nothing, and
        // a lead byte from F0 up adds two.
        units += (c & 0xC0) != 0x80; // every byte that begins a character
        units += c >= 0xF0;          // a character beyond the BMP takes two units
    }
    return units;
}

} // namespace

LogStore::LogStore()
{
    clear();
}

void LogStore::startChunk(qsizetype capacity)
{
    Chunk chunk;
    chunk.bytes.reserve(capacity);
    chunk.starts.push_back(0);
    // The open line is already counted in m_lineCount, so the new chunk takes over its number, and
    // m_lineCount stays as it is.
    chunk.firstLine = m_lineCount - 1;
    // Must be read before the push_back below, while back() is still the previous chunk.
    chunk.firstCharacter = m_chunks.back().firstCharacter + m_chunks.back().characters;
    m_chunks.push_back(std::move(chunk));
}

void LogStore::clear()
{
    // swap, not clear(): the vector's own storage goes back too.
    std::vector<Chunk>().swap(m_chunks);
    m_lineCount = 1;
    m_bytes = 0;
    ++m_clearings;
    Chunk first; // no room taken until something is written
    // The empty text is one line starting at byte 0; append() and the lookups rely on a chunk and
    // a start being there.
    first.starts.push_back(0);
    m_chunks.push_back(std::move(first));
}

void LogStore::append(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    const qsizetype n = utf8.size();
    if (n == 0)
        return;
    Chunk* last = &m_chunks.back();
    const bool atLineStart = last->starts.back() == quint32(last->bytes.size());
    // An empty chunk takes even an oversized text: moving its only start away would leave a chunk
    // without lines. When a line is still open, the text also stays here, so a chunk can grow past
    // kChunkBytes.
    if (atLineStart && !last->bytes.isEmpty() && last->bytes.size() + n > kChunkBytes) {
        // The chunk is full: the line that begins now begins in a new one, so that no line is
        // ever cut between two chunks.
        last->starts.pop_back();
        // A closed chunk gets no more lines, so the spare room of its starts can go back.
        last->starts.shrink_to_fit();
        startChunk(std::max(kChunkBytes, n));
        last = &m_chunks.back();
    } else if (last->bytes.capacity() < kChunkBytes && last->bytes.size() + n <= kChunkBytes) {
        last->bytes.reserve(kChunkBytes);
    }
    const qsizetype base = last->bytes.size();
    last->bytes.append(utf8);
    const char* p = utf8.constData();
    // Starts as the UTF-16 length and loses one for each CR LF, so that a break counts as one
    // character whatever its bytes.
    qint64 characters = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\r') {
            if (i + 1 < n && p[i + 1] == '\n') {
                ++i;
                --characters;
            }
        } else if (c == '\n') {
        } else if (uchar(c) == 0xE2 && i + 2 < n && uchar(p[i + 1]) == 0x80 &&
                   (uchar(p[i + 2]) == 0xA8 || uchar(p[i + 2]) == 0xA9)) {
            i += 2;
        } else {
            continue;
        }
        // Here i is the last byte of the break. "a\r\nb" put into an empty chunk pushes start 3
        // and counts 3 characters.
        last->starts.push_back(quint32(base + i + 1));
        ++m_lineCount;
    }
    last->characters += characters;
    m_bytes += n;
}

qint64 LogStore::memoryBytes() const
{
    // Capacities, not sizes: room reserved but not yet filled is counted too.
    qint64 total = qint64(m_chunks.capacity() * sizeof(Chunk));
    for (const Chunk& c : m_chunks)
        total += c.bytes.capacity() + qint64(c.starts.capacity() * sizeof(quint32));
    return total;
}

QList<QByteArray> LogStore::chunks() const
{
    QList<QByteArray> out;
    out.reserve(qsizetype(m_chunks.size()));
    // The byte arrays are implicitly shared, so the list stays as it is now while the store goes
    // on changing.
    for (const Chunk& c : m_chunks) {
        if (!c.bytes.isEmpty())
            out << c.bytes;
    }
    return out;
}

const LogStore::Chunk* LogStore::chunkOf(qint64 line) const
{
    // Finds the first chunk that begins after the line; the one before it holds the line. The line
    // must not be negative, or there would be no chunk before.
    const auto after = std::upper_bound(m_chunks.begin(), m_chunks.end(), line,
                                        [](qint64 l, const Chunk& c) { return l < c.firstLine; });
    return &*(after - 1);
}

qsizetype LogStore::chunkOfLine(qint64 line) const
{
    return chunkOf(std::clamp<qint64>(line, 0, m_lineCount - 1)) - m_chunks.data();
}

qint64 LogStore::characterCount() const
{
    return m_chunks.back().firstCharacter + m_chunks.back().characters;
}

qint64 LogStore::characterOffset(Position at) const
{
    at = std::clamp(at, Position{}, end());
    const Chunk* c = chunkOf(at.line);
    qint64 offset = c->firstCharacter;
    // Only the lines of this chunk before the wanted one are counted, each with 1 for its break.
    for (qint64 l = c->firstLine; l < at.line; ++l)
        offset += charactersOf(lineBytes(l)) + 1;
    // Clamping the position does not bound the column of an earlier line, so a column past its end
    // is cut to the line's length here.
    return offset + std::min<qint64>(at.column, charactersOf(lineBytes(at.line)));
}

LogStore::Position LogStore::positionAtCharacter(qint64 offset) const
{
    offset = std::clamp<qint64>(offset, 0, characterCount());
    const auto after = std::upper_bound(m_chunks.begin(), m_chunks.end(), offset,
                                        [](qint64 o, const Chunk& c) { return o < c.firstCharacter; });
    const Chunk& c = *(after - 1);
    qint64 left = offset - c.firstCharacter;
    for (size_t k = 0;; ++k) {
        const qint64 line = c.firstLine + qint64(k);
        const qint64 length = charactersOf(lineBytes(line));
        if (left <= length || k + 1 >= c.starts.size())
            return Position{line, qsizetype(std::min(left, length))};
        left -= length + 1;
    }
}

QByteArrayView LogStore::lineBytes(qint64 index) const
{
    if (index < 0 || index >= m_lineCount)
        return {};
    const Chunk* c = chunkOf(index);
    const size_t k = size_t(index - c->firstLine);
    const qsizetype begin = c->starts[k];
    const qsizetype end = k + 1 < c->starts.size() ? qsizetype(c->starts[k + 1]) : c->bytes.size();
    // The result points into the chunk's own bytes, so it must not be kept across an append() or
    // clear().
    const QByteArrayView bytes = QByteArrayView(c->bytes).sliced(begin, end - begin);
    return bytes.chopped(breakLength(bytes));
}

QString LogStore::line(qint64 index) const
{
    return QString::fromUtf8(lineBytes(index));
}

LogStore::Position LogStore::end() const
{
    return Position{m_lineCount - 1, line(m_lineCount - 1).size()};
}

QString LogStore::text() const
{
    // UTF-16 never takes more units than UTF-8 takes bytes.
    QString out(m_bytes, Qt::Uninitialized);
    QStringDecoder decode(QStringDecoder::Utf8);
    QChar* at = out.data();
    for (const Chunk& c : m_chunks)
        at = decode.appendToBuffer(at, c.bytes);
    out.truncate(at - out.constData());
    return out;
}

QString LogStore::text(Position from, Position to, QStringView lineBreak) const
{
    const Position last = end();
    from = std::clamp(from, Position{}, last);
    to = std::clamp(to, Position{}, last);
    if (to <= from)
        return QString();
    if (from.line == to.line)
        return line(from.line).mid(from.column, to.column - from.column);
    QString out = line(from.line).mid(from.column);
    // The lines in between, decoded straight into the result.
    qint64 between = 0;
    for (qint64 l = from.line + 1; l < to.line;) {
        const Chunk* c = chunkOf(l);
        // Goes a chunk at a time: up to the wanted line or the first line of the next chunk,
        // whichever comes first.
        const qint64 upTo = std::min<qint64>(to.line, c->firstLine + qint64(c->starts.size()));
        const qsizetype begin = c->starts[size_t(l - c->firstLine)];
        const qsizetype end = upTo - c->firstLine < qint64(c->starts.size())
                                  ? qsizetype(c->starts[size_t(upTo - c->firstLine)])
                                  : c->bytes.size();
        between += end - begin;
        l = upTo;
    }
    const qsizetype head = out.size();
    out.resize(head + between + (to.line - from.line) * lineBreak.size());
    QChar* at = out.data() + head;
    QStringDecoder decode(QStringDecoder::Utf8);
    auto putBreak = [&] {
        std::copy(lineBreak.begin(), lineBreak.end(), at);
        at += lineBreak.size();
    };
    // This break ends the first line; each line in between then brings its own.
    putBreak();
    for (qint64 l = from.line + 1; l < to.line; ++l) {
        at = decode.appendToBuffer(at, lineBytes(l));
        putBreak();
    }
    // Cuts off what the bound reserved too much, before the last line's part is added.
    out.truncate(at - out.constData());
    out += line(to.line).left(to.column);
    return out;
}

} // namespace core
