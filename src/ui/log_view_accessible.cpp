/*
 * Answers a screen reader from a snapshot of the lines a LogView has in sight. Queries about text
 * and places build the snapshot afresh through shown(), which settles the view, joins the lines by
 * LF and notes where each one starts. offsetOf and positionOf then translate between offsets in
 * that text and places in the log. Offsets count from the top line in sight, so one kept across a
 * scroll points at other text. The factory at the end hands these objects to Qt once it is
 * installed.
 */
#include "ui/log_view_accessible.h"

#include "ui/log_view.h"

#include <QAccessibleWidget>
#include <algorithm>
#include <vector>

namespace ui {

namespace {

class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogViewAccessible(LogView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The text interface is a second base class with an address of its own, so the pointer
        // must be converted before it becomes a void pointer.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return shown().text;
        return QAccessibleWidget::text(t);
    }

    // ------------------------------------------------ the text interface, on the lines in sight

    QString text(int startOffset, int endOffset) const override
    {
        const Shown s = shown();
        // Both ends are clamped and the end is never before the start: of ten characters, (8, 50)
        // gives the last two and (5, 3) gives nothing.
        startOffset = std::clamp(startOffset, 0, int(s.text.size()));
        endOffset = std::clamp(endOffset, startOffset, int(s.text.size()));
        return s.text.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shown().text.size()); }

    // A selection that lies wholly above or below the lines in sight counts as none.
    int selectionCount() const override { return view()->hasSelection() && selectionShown() ? 1 : 0; }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !selectionCount())
            return;
        // Ends out of sight are clipped by offsetOf: one above the top becomes 0, one below the
        // bottom the length of the text.
        const Shown s = shown();
        *startOffset = s.offsetOf(std::min(view()->anchor(), view()->caret()));
        *endOffset = s.offsetOf(std::max(view()->anchor(), view()->caret()));
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    // The selection collapses onto the caret, so the caret itself stays where it is.
    void removeSelection(int) override { view()->setSelection(view()->caret(), view()->caret()); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        const Shown s = shown();
        // The start becomes the anchor and the end the caret. The view has a single selection, so
        // the index is ignored and adding one replaces the old.
        view()->setSelection(s.positionOf(startOffset), s.positionOf(endOffset));
    }

    int cursorPosition() const override { return shown().offsetOf(view()->caret()); }
    void setCursorPosition(int position) override
    {
        const LogView::Position at = shown().positionOf(position);
        view()->setSelection(at, at);
    }

    QRect characterRect(int offset) const override
    {
        const QRect r = view()->characterRect(shown().positionOf(offset));
        return r.isNull() ? QRect() : QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        if (!view()->viewport()->rect().contains(local))
            return -1;
        return shown().offsetOf(view()->positionAt(local));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // Both places come from one snapshot, because the first scroll may change what offsets
        // mean. The start goes last, so it wins when the range is taller than the view.
        const Shown s = shown();
        view()->ensureVisible(s.positionOf(endIndex));
        view()->ensureVisible(s.positionOf(startIndex));
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    struct Shown {
        qint64 first = 0;
        QString text;
        std::vector<int> starts; // offset of each line in sight within text

        int offsetOf(LogView::Position at) const
        {
            if (starts.empty() || at.line < first)
                return 0;
            const qint64 index = at.line - first;
            if (index >= qint64(starts.size()))
                return int(text.size());
            const int lineEnd =
                index + 1 < qint64(starts.size()) ? starts[size_t(index + 1)] - 1 : int(text.size());
            return std::min(starts[size_t(index)] + int(at.column), lineEnd);
        }
        LogView::Position positionOf(int offset) const
        {
            if (starts.empty())
                return LogView::Position{first, 0};
            offset = std::clamp(offset, 0, int(text.size()));
            // Finds the first line that starts after the offset; the one before it holds the
            // place. The first start is 0, so there is one before. With starts {0, 3}, offset 2 is
            // the end of the first line and offset 3 the start of the second.
            const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
            const size_t index = size_t(after - starts.begin()) - 1;
            return LogView::Position{first + qint64(index), offset - starts[index]};
        }
    };

    LogView* view() const { return static_cast<LogView*>(widget()); }

    Shown shown() const
    {
        LogView* v = view();
        // Scrolling still pending would leave the top line and the text out of date.
        v->settle();
        Shown s;
        s.first = v->topLine();
        for (const QString& line : v->shownLines()) {
            if (!s.starts.empty())
                s.text += QLatin1Char('\n');
            s.starts.push_back(int(s.text.size()));
            s.text += line;
        }
        return s;
    }

    bool selectionShown() const
    {
        const LogView* v = view();
        const LogView::Position from = std::min(v->anchor(), v->caret());
        const LogView::Position to = std::max(v->anchor(), v->caret());
        return to.line >= v->topLine() && from.line <= v->lastShownLine();
    }
};

QAccessibleInterface* logViewFactory(const QString& key, QObject* object)
{
    // The class name is checked before the cast; for other objects nullptr leaves the choice to
    // other factories.
    if (key == QLatin1String(LogView::staticMetaObject.className()) && object && object->isWidgetType())
        return new LogViewAccessible(static_cast<LogView*>(object));
    return nullptr;
}

} // namespace

void installLogViewAccessibility()
{
    // A local static is initialised once, even with several threads calling, so repeated calls add
    // no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(&logViewFactory);
        return true;
    }();
    (void)installed;
}

} // namespace ui
