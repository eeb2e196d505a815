#pragma once
// How often a text is found in the work log, and which of those places a match is: the find
// bar's "第 3 个，共 17 个". The store is counted a chunk at a time in steps bounded in time, so
// a log of millions of lines is counted between events; what was counted is kept per chunk, so
// the next and the previous match are numbered at once, and a log that grew is counted on from
// its last chunk. Matches are counted as the find steps through them: ignoring case, each one
// searched for after the end of the one before, never across a line break.

#include "log/log_store.h"

#include <QString>
#include <vector>

namespace core {

class LogMatchCount {
public:
    LogMatchCount(const LogStore& store, QString needle);

    const QString& needle() const { return m_needle; }
    const LogStore& store() const { return m_store; }
    // Counts on for about `budgetMs` milliseconds; true when the store is counted as it is now.
    bool step(int budgetMs);
    bool done() const;
    // The matches in the whole store (once done()).
    qint64 total() const;
    // The number, from 1, of the match that begins at `at`: the matches that begin before it, and
    // one (once done()). An empty needle matches nothing: 0 matches, and 0 for any place.
    qint64 ordinal(LogStore::Position at) const;

private:
    qint64 countIn(QStringView text) const;
    void restartIfCleared();

    const LogStore& m_store;
    QString m_needle;
    std::vector<qint64> m_perChunk; // of the chunks counted, the last one as far as it was
    qsizetype m_lastChunkBytes = 0; // of the last chunk counted, when it was counted
    quint64 m_clearings = 0;        // the store's, when the count began
};

} // namespace core
