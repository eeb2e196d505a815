#pragma once
// The find bar under the work log: Ctrl+F or the log's 查找… opens it; typing finds the next
// match from where the last one began, Enter and Shift+Enter the next and the previous, Esc
// closes it (before any window-wide use of Esc). The search itself is the log view's, in slices;
// a match found is numbered among all the log's matches ("第 3 个，共 17 个"), counted in slices too.

#include "log/log_match_count.h"

#include <QTimer>
#include <QWidget>
#include <memory>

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

    LogView* m_view;
    QLineEdit* m_text;
    QLabel* m_status;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_close;
    std::unique_ptr<core::LogMatchCount> m_count; // of the text searched for, kept for the next one
    QTimer m_countTimer;
};

} // namespace ui
