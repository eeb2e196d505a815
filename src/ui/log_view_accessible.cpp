#include "ui/log_view_accessible.h"

#include "ui/log_view.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>
#include <iterator>
#include <utility>
#include <vector>

namespace ui {

namespace {

using Position = LogView::Position;

// Where the segments of one line begin and end: the items of Qt's boundary finder (a character,
// a word, a sentence) and the runs between them, with the line's start and its end (after its
// LF) as boundaries too, so that nothing found crosses a line; a line is one segment for the line
// and the paragraph. (Qt's own textAtOffset loops for ever at the end of a text and before a
// line's leading punctuation, "----> ", so the rules are applied here.)
std::vector<int> segmentBounds(const QString& line, QAccessible::TextBoundaryType type)
{
    static constexpr std::pair<QAccessible::TextBoundaryType, QTextBoundaryFinder::BoundaryType> kFinders[] =
        {
            {QAccessible::CharBoundary, QTextBoundaryFinder::Grapheme},
            {QAccessible::WordBoundary, QTextBoundaryFinder::Word},
            {QAccessible::SentenceBoundary, QTextBoundaryFinder::Sentence},
        };
    std::vector<int> bounds{0};
    const auto* finder = std::find_if(std::begin(kFinders), std::end(kFinders),
                                      [&](const auto& f) { return f.first == type; });
    if (finder != std::end(kFinders)) {
        QTextBoundaryFinder f(finder->second, line);
        const bool everyBoundary = finder->second == QTextBoundaryFinder::Grapheme;
        for (qsizetype at = f.toNextBoundary(); at > 0 && at < line.size(); at = f.toNextBoundary()) {
            if (everyBoundary ||
                (f.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)))
                bounds.push_back(int(at));
        }
    }
    if (!line.isEmpty())
        bounds.push_back(int(line.size()));
    return bounds;
}

// The whole log, every line joined by LF, as the store counts it (log/log_store.h): any place is
// found from the store's characters per chunk and a walk through one chunk, never from a copy
// of the text or an object per line. Offsets are ints, as the interface has them: a log beyond
// 2³¹ characters is read up to there.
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

    // The value is what the box shows: the lines in sight.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            view()->settle();
            return view()->shownLines().join(QLatin1Char('\n'));
        }
        return QAccessibleWidget::text(t);
    }

    // ------------------------------------------------ the text interface, on the whole store

    int characterCount() const override { return store() ? bounded(store()->characterCount()) : 0; }
    QString text(int startOffset, int endOffset) const override
    {
        if (!store() || endOffset <= startOffset)
            return QString();
        return store()->text(positionOf(startOffset), positionOf(endOffset), u"\n");
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override
    {
        return segment(offset, type, Which::At, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override
    {
        return segment(offset, type, Which::Before, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override
    {
        return segment(offset, type, Which::After, startOffset, endOffset);
    }

    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !selectionCount())
            return;
        *startOffset = offsetOf(std::min(view()->anchor(), view()->caret()));
        *endOffset = offsetOf(std::max(view()->anchor(), view()->caret()));
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { view()->setSelection(view()->caret(), view()->caret()); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        view()->setSelection(positionOf(startOffset), positionOf(endOffset));
    }

    int cursorPosition() const override { return offsetOf(view()->caret()); }
    // A screen reader that moves the caret reads on there: the box shows it.
    void setCursorPosition(int position) override
    {
        const Position at = positionOf(position);
        view()->setSelection(at, at);
        view()->ensureVisible(at);
    }

    QRect characterRect(int offset) const override
    {
        const QRect r = view()->characterRect(positionOf(offset));
        return r.isNull() ? QRect() : QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        if (!view()->viewport()->rect().contains(local))
            return -1;
        return offsetOf(view()->positionAt(local));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        view()->ensureVisible(positionOf(endIndex));
        view()->ensureVisible(positionOf(startIndex));
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    enum class Which { Before, At, After };

    LogView* view() const { return static_cast<LogView*>(widget()); }
    const core::LogStore* store() const { return view()->store(); }
    static int bounded(qint64 offset) { return int(std::min<qint64>(offset, INT_MAX)); }
    Position positionOf(int offset) const
    {
        return store() ? store()->positionAtCharacter(offset) : Position{};
    }
    int offsetOf(Position at) const { return store() ? bounded(store()->characterOffset(at)) : 0; }

    // A line with its LF (the last line has none), and the offset it starts at (known to the
    // caller: the store is walked once a question).
    struct Line {
        qint64 index = 0;
        int start = 0;
        QString text;
    };
    Line lineAt(qint64 index, int start) const
    {
        const core::LogStore& s = *store();
        Line l{index, start, s.line(index)};
        if (index + 1 < s.lineCount())
            l.text += QLatin1Char('\n');
        return l;
    }

    // The segment before, at or after an offset, found on its line and, across a line's edge, on
    // the line before or after it: two lines at most are read from the store.
    QString segment(int offset, QAccessible::TextBoundaryType type, Which which, int* startOffset,
                    int* endOffset) const
    {
        const int count = characterCount();
        if (offset == -2) // the caret, as screen readers ask for it
            offset = cursorPosition();
        else if (offset == -1)
            offset = count;
        *startOffset = *endOffset = -1;
        if (!store() || offset < 0 || offset > count)
            return QString();
        if (type == QAccessible::NoBoundary) {
            *startOffset = 0;
            *endOffset = count;
            return text(0, count);
        }
        const auto found = [&](const Line& l, int from, int to) {
            *startOffset = l.start + from;
            *endOffset = l.start + to;
            return l.text.mid(from, to - from);
        };
        const auto nothing = [&](int at) {
            *startOffset = *endOffset = at;
            return QString();
        };
        const Position at = positionOf(offset);
        const Line l = lineAt(at.line, offset - int(at.column));
        const std::vector<int> bounds = segmentBounds(l.text, type);
        const int column = offset - l.start;
        // The segment at the offset is [*(next - 1), *next); at the log's very end there is none.
        const auto next = std::upper_bound(bounds.begin(), bounds.end(), column);
        switch (which) {
        case Which::At:
            return next == bounds.end() ? nothing(offset) : found(l, *(next - 1), *next);
        case Which::Before: {
            const int start = next == bounds.end() ? column : *(next - 1);
            if (start > 0) {
                const auto at = std::lower_bound(bounds.begin(), bounds.end(), start);
                return at == bounds.begin() ? found(l, 0, start) : found(l, *(at - 1), start);
            }
            if (l.index == 0)
                return nothing(0);
            Line before = lineAt(l.index - 1, 0);
            before.start = l.start - int(before.text.size());
            const std::vector<int> b = segmentBounds(before.text, type);
            return found(before, b[b.size() - 2], b.back());
        }
        case Which::After: {
            if (next == bounds.end())
                return nothing(count);
            if (next + 1 != bounds.end())
                return found(l, *next, *(next + 1));
            if (l.index + 1 >= store()->lineCount())
                return nothing(count);
            const Line after = lineAt(l.index + 1, l.start + int(l.text.size()));
            const std::vector<int> b = segmentBounds(after.text, type);
            return b.size() < 2 ? nothing(after.start) : found(after, 0, b[1]);
        }
        }
        return QString();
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
