#pragma once
// The find bar under the work log: Ctrl+F or the log's 查找… opens it; typing finds the next
// match from where the last one began, Enter and Shift+Enter the next and the previous, Esc
// closes it (before any window-wide use of Esc). The search itself is the log view's, in slices;
// a match found is numbered among all the log's matches ("第 3 个，共 17 个"), counted in slices too.

#include "log/log_match_count.h"

#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace ui {

class LogView;

class LogFindBar : public QWidget {
    Q_OBJECT
public:
    LogFindBar(LogView* view, QWidget* parent);
    // Shown, the text box focused with its text selected.
    void open();
    // Hidden, the focus back on the log.
    void close();
    QLineEdit* textBox() const { return m_text; }
    QString status() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search(bool backward, bool fromSelectionStart);
    void countMatches();
    void showCount();
    // The log grew (or was emptied) under a count shown: counted on, the count shown follows.
    void followLog();
    bool matchGone(); // the log emptied since the match was numbered: said, and forgotten

    LogView* m_view;
    QLineEdit* m_text;
    QLabel* m_status;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_close;
    std::unique_ptr<core::LogMatchCount> m_count; // of the text searched for, kept for the next one
    // The match numbered, while the bar numbers one, and the store's clearings then.
    std::optional<core::LogStore::Position> m_match;
    quint64 m_matchClearings = 0;
    QTimer m_countTimer;
};

} // namespace ui
