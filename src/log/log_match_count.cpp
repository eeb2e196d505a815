/*
 * Counts case-insensitive matches of a needle in a LogStore, resumable between calls. Repeated
 * step() calls append one count per chunk until done() holds; total() and ordinal() then sum those
 * counts and do not advance the counting themselves. A changed clearings number discards every
 * count at the next step().
 */
#include "log/log_match_count.h"

#include <QElapsedTimer>
#include <numeric>

namespace core {

// The store is kept by reference, so it must outlive this object.
LogMatchCount::LogMatchCount(const LogStore& store, QString needle)
    : m_store(store), m_needle(std::move(needle)), m_clearings(store.clearings())
{
}

qint64 LogMatchCount::countIn(QStringView text) const
{
    // An empty needle would be found again at the same place, and the loop would never end.
    if (m_needle.isEmpty())
        return 0;
    qint64 n = 0;
    // Resuming past the whole match keeps matches from overlapping: "aa" in "aaaa" counts 2, not
    // 3.
    for (qsizetype at = text.indexOf(m_needle, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(m_needle, at + m_needle.size(), Qt::CaseInsensitive))
        ++n;
    return n;
}

void LogMatchCount::restartIfCleared()
{
    // Sizes alone can't show a clearing, since a refilled store may reach the same chunk count and
    // length.
    if (m_store.clearings() != m_clearings) {
        m_clearings = m_store.clearings();
        m_perChunk.clear();
        m_lastChunkBytes = 0;
    }
}

bool LogMatchCount::step(int budgetMs)
{
    restartIfCleared();
    QElapsedTimer clock;
    clock.start();
    // The last chunk counted may have grown since: it is counted again.
    if (!m_perChunk.empty() &&
        m_store.chunkBytes(qsizetype(m_perChunk.size()) - 1).size() != m_lastChunkBytes)
        m_perChunk.pop_back();
    while (qsizetype(m_perChunk.size()) < m_store.chunkCount()) {
        const qsizetype index = qsizetype(m_perChunk.size());
        const QByteArrayView bytes = m_store.chunkBytes(index);
        // Lines never cross chunks, and no match crosses a line break: a chunk counts alone.
        m_perChunk.push_back(countIn(QString::fromUtf8(bytes)));
        m_lastChunkBytes = bytes.size();
        // Checked after a chunk is counted, so even a budget of 0 advances by one chunk.
        if (clock.elapsed() >= budgetMs)
            break;
    }
    return done();
}

bool LogMatchCount::done() const
{
    if (m_store.clearings() != m_clearings)
        return false;
    const qsizetype counted = qsizetype(m_perChunk.size());
    return counted == m_store.chunkCount() && m_store.chunkBytes(counted - 1).size() == m_lastChunkBytes;
}

qint64 LogMatchCount::total() const
{
    return std::accumulate(m_perChunk.begin(), m_perChunk.end(), qint64(0));
}

qint64 LogMatchCount::ordinal(LogStore::Position at) const
{
    if (m_needle.isEmpty())
        return 0;
    const qsizetype chunk = m_store.chunkOfLine(at.line);
    // With 4 and 2 matches in the chunks before, 1 on earlier lines of this chunk and 2 earlier in
    // the line, the result is 4 + 2 + 1 + 2 + 1 = 10.
    qint64 before = std::accumulate(
        m_perChunk.begin(), m_perChunk.begin() + std::min<qsizetype>(chunk, qsizetype(m_perChunk.size())),
        qint64(0));
    for (qint64 line = m_store.chunkFirstLine(chunk); line < at.line; ++line)
        before += countIn(m_store.line(line));
    // The matches of its own line that begin before it.
    const QString text = m_store.line(at.line);
    for (qsizetype from = text.indexOf(m_needle, 0, Qt::CaseInsensitive); from >= 0 && from < at.column;
         from = text.indexOf(m_needle, from + m_needle.size(), Qt::CaseInsensitive))
        ++before;
    return before + 1;
}

} // namespace core
