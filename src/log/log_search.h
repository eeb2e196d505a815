#pragma once
// Finding a text in the work log, beside the save: the next (or previous) place that holds a
// needle, ignoring case, from a place on. Every line is looked at once, and the first line again
// for what lies before the start, going round past the end (or the beginning). The search goes
// step by step, each step within a time budget, so that a caller can let events in between; the
// store must not be cleared meanwhile (its owner ends the search first). Lines appended
// meanwhile are looked at when the search gets there.

#include "log/log_store.h"

#include <QString>

namespace core {

class LogSearch {
public:
    enum class Outcome { Searching, Found, NotFound };

    // An empty needle finds nothing.
    LogSearch(const LogStore& store, QString needle, bool backward, LogStore::Position from);

    // Looks on for about budgetMs at most (0: a few lines); Searching while more remains.
    Outcome step(qint64 budgetMs);
    Outcome outcome() const { return m_outcome; }
    // Where the match begins and ends, once Found.
    LogStore::Position matchStart() const { return m_match; }
    LogStore::Position matchEnd() const { return {m_match.line, m_match.column + m_needle.size()}; }

private:
    const LogStore& m_store;
    QString m_needle;
    bool m_backward;
    qint64 m_line;
    qsizetype m_column; // where the search of the current line starts (backward: ends)
    qint64 m_visited = 0;
    LogStore::Position m_match;
    Outcome m_outcome = Outcome::Searching;
};

} // namespace core
