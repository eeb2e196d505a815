#pragma once
// The find bar under the work log: Ctrl+F or the log's 查找… opens it; typing finds the next
// match from where the last one began, Enter and Shift+Enter the next and the previous, Esc
// closes it (before any window-wide use of Esc). The search itself is the log view's, in slices.

#include <QWidget>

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

    LogView* m_view;
    QLineEdit* m_text;
    QLabel* m_status;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_close;
};

} // namespace ui
