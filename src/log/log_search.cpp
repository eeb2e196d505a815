#include "log/log_search.h"

#include <QElapsedTimer>

#include <algorithm>

namespace core {

LogSearch::LogSearch(const LogStore& store, QString needle, bool backward, LogStore::Position from)
    : m_store(store), m_needle(std::move(needle)), m_backward(backward), m_line(from.line),
      m_column(from.column)
{
    if (m_needle.isEmpty())
        m_outcome = Outcome::NotFound;
}

LogSearch::Outcome LogSearch::step(qint64 budgetMs)
{
    if (m_outcome != Outcome::Searching)
        return m_outcome;
    QElapsedTimer slice;
    slice.start();
    const qint64 count = m_store.lineCount();
    for (int n = 0;; ++n) {
        if ((n & 63) == 63 && slice.elapsed() >= budgetMs)
            return m_outcome; // the next step comes after the events waiting now
        // Every line once, and the first one again for what lies before the start.
        if (m_visited > count) {
            m_outcome = Outcome::NotFound;
            return m_outcome;
        }
        const QString text = m_store.line(m_line);
        qsizetype at = -1;
        if (m_backward) {
            // A match that starts before the column (the whole line past the first).
            const qsizetype before = m_column - 1;
            if (before >= 0)
                at = text.lastIndexOf(m_needle, std::min(before, text.size()), Qt::CaseInsensitive);
        } else {
            at = text.indexOf(m_needle, m_column, Qt::CaseInsensitive);
        }
        if (at >= 0) {
            m_match = {m_line, at};
            m_outcome = Outcome::Found;
            return m_outcome;
        }
        ++m_visited;
        if (m_backward) {
            m_line = m_line > 0 ? m_line - 1 : count - 1;
            m_column = m_store.line(m_line).size() + 1;
        } else {
            m_line = m_line + 1 < count ? m_line + 1 : 0;
            m_column = 0;
        }
    }
}

} // namespace core
