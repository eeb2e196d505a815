#pragma once
// What 合成 sent from the send-text box, for Up and Down to bring back: Up in an empty box shows
// the last text sent, each further Up an older one, Down a newer one and, past the newest, the
// empty box again. A box whose text was edited since it was brought back is the user's own: the
// keys move the caret in it as always. Held for the run only, newest last, at most kMaxEntries
// (a text sent twice in a row is kept once).

#include <QString>
#include <QStringList>
#include <optional>

namespace tools {

class SendHistory {
public:
    static constexpr qsizetype kMaxEntries = 100;

    void add(const QString& sent);
    // The text the box is to show for Up / Down, given what it shows now; nothing when the key
    // is the box's own (the box holds text of the user's, or there is nowhere further to go).
    std::optional<QString> older(const QString& shown);
    std::optional<QString> newer(const QString& shown);
    const QStringList& entries() const { return m_entries; }

private:
    bool browsing(const QString& shown) const;

    QStringList m_entries;
    qsizetype m_at = -1; // the entry shown, -1 when none is
};

} // namespace tools
