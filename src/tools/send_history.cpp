/*
 * Steps an index through the sent texts and trusts it only while the box still shows the entry it
 * points at, so edits need not be reported here.
 */
#include "tools/send_history.h"

namespace tools {

void SendHistory::add(const QString& sent)
{
    m_at = -1;
    if (sent.isEmpty() || (!m_entries.isEmpty() && m_entries.last() == sent))
        return;
    m_entries << sent;
    if (m_entries.size() > kMaxEntries)
        m_entries.removeFirst();
}

bool SendHistory::browsing(const QString& shown) const
{
    return m_at >= 0 && m_at < m_entries.size() && m_entries[m_at] == shown;
}

std::optional<QString> SendHistory::older(const QString& shown)
{
    if (m_entries.isEmpty())
        return std::nullopt;
    if (browsing(shown)) {
        if (m_at == 0)
            return std::nullopt;
        --m_at;
    } else if (shown.isEmpty()) {
        m_at = m_entries.size() - 1;
    } else {
        m_at = -1;
        return std::nullopt;
    }
    return m_entries[m_at];
}

std::optional<QString> SendHistory::newer(const QString& shown)
{
    if (!browsing(shown)) {
        m_at = -1;
        return std::nullopt;
    }
    // With two entries and the newer shown, m_at goes from 1 to 2, the list's size: the box is
    // emptied and the next Up starts at the newest.
    if (++m_at == m_entries.size()) {
        m_at = -1;
        return QString();
    }
    return m_entries[m_at];
}

} // namespace tools
