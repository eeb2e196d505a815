#pragma once
// The work log's box: a view straight onto the log's store (log/log_store.h). It keeps no copy
// of the text and no widget per line; only the lines in sight are laid out (a few hundred
// layouts are kept for the next paint), so a log of millions of lines costs what its store
// costs. It wraps long lines at the box's width, scrolls through all of it (the scroll bar
// counts lines; wheel, arrows and keys go row by row through a wrapped line), selects with the
// mouse and the keyboard across any number of lines, copies (lines joined by LF, as a text box
// copies them), finds in slices between events, and saves the whole log. A screen reader reads
// the whole log through the text interface (log_view_accessible.cpp) and hears each new record
// as text inserted at the end. The window installs that interface and answers saveRequested with
// its dialog (log_save_dialog.h): the box knows neither.

#include "core/views.h"
#include "log/log_search.h"
#include "log/log_store.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace ui {

class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Position = core::LogStore::Position;

    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    void setStore(const core::LogStore* store);
    const core::LogStore* store() const { return m_store; }
    // The store grew at its end / was emptied.
    void storeGrew();
    void storeCleared();
    // The newest line into view: the caret goes to the end of the log; a selection stays.
    void followEnd();
    // Pending scrolling and scroll-bar changes done now instead of at the next turn of the
    // event loop (tests and the accessibility interface read the state right away).
    void settle();

    // Selection: from the anchor to the caret.
    Position anchor() const { return m_anchor; }
    Position caret() const { return m_caret; }
    bool hasSelection() const { return m_anchor != m_caret; }
    void setSelection(Position anchor, Position caret);
    void selectAll();
    // The selected text, lines joined by LF.
    QString selectedText() const;
    void copy() const;

    // Scrolling: the first line in sight and the rows of it scrolled past.
    qint64 topLine() const { return m_top; }
    int topRow() const { return m_topRow; }
    void scrollToLine(qint64 line);
    void scrollRows(int delta);
    // The lines in sight, whole, top to bottom, and the first one's number.
    QStringList shownLines() const;
    qint64 lastShownLine() const;
    // Makes a place visible (the least scrolling that does it).
    void ensureVisible(Position at);
    // Selects lines `first` to `last` whole and brings them into view (the first when not all
    // fit).
    void showLines(qint64 first, qint64 last);
    // Where a point of the viewport falls in the log.
    Position positionAt(QPoint viewportPoint) const;
    // The box's height that shows `rows` rows whole.
    int heightForRows(int rows) const;
    // The rectangle of a character in viewport coordinates, if it is in sight.
    QRect characterRect(Position at) const;

    // Find: the next (or previous) place that holds `needle`, ignoring case, from the caret on
    // (or, when `fromSelectionStart`, from the start of the selection, so that typing on keeps
    // the match that grows). The search (core::LogSearch, on the store) runs in slices of a few
    // milliseconds between events and ends in `found`: the match is selected and in view, or
    // nothing matched anywhere.
    void find(const QString& needle, bool backward, bool fromSelectionStart);
    void cancelFind();
    bool finding() const { return m_find.has_value(); }

    // The whole log to a file, in code page 936 (as LOG.txt holds it) or UTF-8, written piece
    // by piece between events; `saved` tells the outcome.
    enum class Encoding { CodePage936, Utf8 };
    // Whether a line of the log leads to a frame of the timeline; where it does not, or without
    // it, the menu has no 在时间线中显示.
    void setTimelineLookup(std::function<bool(qint64 line)> hasFrame) { m_hasFrame = std::move(hasFrame); }
    void saveTo(const QString& path, Encoding encoding);
    bool saving() const;

    // A line's tooltip: what `meaning` gives for it (nothing when it gives an empty text).
    void setLineMeaning(std::function<QString(const QString&)> meaning) { m_meaning = std::move(meaning); }

    static constexpr int kMargin = 4;
    // 另存为…'s keys, wherever the focus is in the window.
    static constexpr QKeyCombination kSaveAsKeys{Qt::CTRL | Qt::Key_S};
    // The longest a find or save slice runs before the event loop gets its turn.
    static constexpr int kSliceMs = 4;

Q_SIGNALS:
    void found(bool matched);
    void findRequested();
    // 另存为… chosen from the box's menu; saveTo() does the save the window's dialog names.
    void saveRequested();
    // 在时间线中显示 chosen from the box's menu on `line` (where it was opened, or the caret's).
    // The menu offers it only where the window's answer to setTimelineLookup() says a frame is
    // (a frame's record and the lines after it, up to the next frame's).
    void timelineRequested(qint64 line);
    void saved(bool ok, const QString& message);
    // 保存为常用帧 chosen on a frame's record: the window keeps its bytes as a saved frame.
    void saveFrameRequested(const QByteArray& bytes);
    void shownChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Top {
        qint64 line = 0;
        int row = 0;
    };
    QTextLayout* layoutOf(qint64 line) const;
    int rowsOf(qint64 line) const;
    int rowHeight() const;
    int viewportRows() const;
    int textWidth() const;
    int rowOf(Position at) const;
    // The top that shows (line, row) as the last row in sight.
    Top topShowingLast(qint64 line, int row) const;
    Top bottomTop() const;
    void setTop(Top top);
    void refresh();
    void scheduleRefresh();
    void updateScrollBar();
    void dropLayouts();
    // Drops the layouts of lines far from first..last, the lines in sight.
    void trimLayouts(qint64 first, qint64 last) const;
    void moveCaret(Position to, bool extend);
    Position clampToLog(Position at) const;
    void findSlice();
    void saveSlice();
    void tellShownChanged();
    void announceGrowth();

    const core::LogStore* m_store = nullptr;
    std::function<QString(const QString&)> m_meaning;
    std::function<bool(qint64)> m_hasFrame;
    qint64 m_top = 0;
    int m_topRow = 0;
    Position m_anchor;
    Position m_caret;
    bool m_followPending = false;
    bool m_refreshPending = false;
    bool m_dragging = false;
    bool m_settingBar = false;
    // What screen readers were last told the log holds: the inserted text starts there.
    qint64 m_announcedCharacters = 0;
    Position m_announcedEnd;
    QTimer m_refreshTimer;
    QElapsedTimer m_sinceRefresh; // since the last refresh
    struct CachedLayout {
        std::unique_ptr<QTextLayout> layout;
        qsizetype bytes = 0; // of the line when it was laid out
    };
    mutable std::unordered_map<qint64, CachedLayout> m_layouts;
    mutable qsizetype m_layoutChars = 0; // of the lines laid out in m_layouts
    mutable int m_layoutWidth = -1;
    mutable int m_rowHeight = 0; // 0 until measured for the current font

    std::optional<core::LogSearch> m_find; // the search under way, a slice a turn of m_findTimer
    QTimer m_findTimer;

    struct Save;
    std::unique_ptr<Save> m_save;
    QTimer m_saveTimer;
};

// The controller's log box on the view: the store is the text, the box only learns that it
// grew.
class ViewLogBox : public view::LogBox {
public:
    explicit ViewLogBox(LogView* view) : m_view(view) {}
    void showStore(const core::LogStore* store) override;
    void grew() override;
    void clear() override;
    void moveCaretToEnd() override;

private:
    QPointer<LogView> m_view;
};

} // namespace ui
