/*
 * Shows a growing log as wrapped text in a scroll area, with selection, find, save and a context
 * menu. The view reads its lines from a LogStore it does not own, and the store's owner reports
 * changes through storeGrew, storeCleared and followEnd. Growth only marks a refresh as pending,
 * and a timer runs it at most once a frame; actions that depend on what is shown call settle first
 * to run it at once. The place in view is a log line plus a wrapped row in it (m_top, m_topRow),
 * and lines are laid out only when needed and cached. Find and save run in short slices on timers,
 * so the window stays responsive.
 */
#include "ui/log_view.h"

#include "log/frame_at_line.h"
#include "log/frame_record.h"
#include "log/log_save.h"
#include "text/frame_c_array.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QToolTip>
#include <algorithm>
#include <climits>
#include <cmath>

namespace ui {

// A save under way. m_save holds it from saveTo until the last slice, and its being set is what
// saving() reports.
struct LogView::Save {
    core::LogSave save;
    Save(const core::LogStore& store, const QString& path, core::LogSave::Encoding encoding)
        : save(store, path, encoding)
    {
    }
};

namespace {

// Enough layouts for a few screens of lines; past that the cache starts afresh. A layout takes
// some 40 bytes a character (its glyphs, their advances and offsets): the characters laid out
// are bounded too, or a log of long records (a 4000-byte frame is a line of 12000) would keep
// hundreds of megabytes of layouts of lines long scrolled away.
constexpr size_t kLayoutCache = 1024;
// 262144 characters, at some 40 bytes each about 10 MB. Of lines of 12000 characters 21 fit
// (252000); the 22nd empties the cache first.
constexpr qsizetype kLayoutCacheChars = 256 * 1024;
// A screen shows a frame every 16 ms: records that come faster are shown a frame at a time, the
// newest within a frame of its arrival.
constexpr qint64 kFrameMs = 16;

} // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_refreshTimer, &QTimer::timeout, this, &LogView::refresh);
    // An interval of 0 fires whenever the event loop has dealt with the events that wait, so
    // slices of a search or a save take turns with input and painting.
    m_findTimer.setInterval(0);
    connect(&m_findTimer, &QTimer::timeout, this, &LogView::findSlice);
    m_saveTimer.setInterval(0);
    connect(&m_saveTimer, &QTimer::timeout, this, &LogView::saveSlice);

    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(1);
    // For moves made by the user, such as dragging the slider. The bar counts log lines, not rows,
    // so the view lands on the first row of the line. Changes that updateScrollBar makes are
    // passed over by m_settingBar; otherwise they would reset m_topRow and lose the place inside a
    // wrapped line.
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_settingBar || !m_store)
            return;
        m_top = value;
        m_topRow = 0;
        const Top bottom = bottomTop();
        if (m_top == bottom.line)
            m_topRow = std::min(m_topRow, bottom.row);
        viewport()->update();
        tellShownChanged();
    });
    // The arrows step a row at a time, also through a wrapped line.
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
        if (action != QAbstractSlider::SliderSingleStepAdd && action != QAbstractSlider::SliderSingleStepSub)
            return;
        // At this signal the bar has moved its slider position by a whole line but has not yet
        // taken it as its value. Putting the position back to m_top undoes that step, and
        // scrollRows then moves by one row instead.
        bar->setSliderPosition(int(m_top));
        scrollRows(action == QAbstractSlider::SliderSingleStepAdd ? 1 : -1);
    });

    // Window-wide: Ctrl+F opens the find bar wherever the focus is.
    auto* findAction = new QAction(this);
    findAction->setShortcut(QKeySequence::Find);
    findAction->setShortcutContext(Qt::WindowShortcut);
    connect(findAction, &QAction::triggered, this, &LogView::findRequested);
    addAction(findAction);
    // Ctrl+S is 另存为… the same way: the log is the one thing the window saves.
    auto* saveAction = new QAction(this);
    saveAction->setShortcut(kSaveAsKeys);
    saveAction->setShortcutContext(Qt::WindowShortcut);
    connect(saveAction, &QAction::triggered, this, &LogView::saveRequested);
    addAction(saveAction);
}

LogView::~LogView()
{
    if (m_save)
        m_save->save.cancel();
}

// The view starts at the top of the new store with nothing selected; showing the end takes a call
// of followEnd. The announced marks are set after storeCleared because that sets them to zero:
// with 500 characters already in the store, the next announcement starts at offset 500.
void LogView::setStore(const core::LogStore* store)
{
    m_store = store;
    storeCleared();
    // What the store held already is no news.
    if (m_store) {
        m_announcedCharacters = m_store->characterCount();
        m_announcedEnd = m_store->end();
    }
}

// ---------------------------------------------------------------- growth and following

void LogView::storeGrew()
{
    scheduleRefresh();
    announceGrowth();
}

// Tells assistive technology about the text added since the last call. The marks move on even when
// nothing is sent, so a screen reader started later hears of new text only and not of the whole
// log. Offsets in the event are int, so a log beyond INT_MAX characters is not announced.
void LogView::announceGrowth()
{
    if (!m_store)
        return;
    const qint64 characters = m_store->characterCount();
    const Position end = m_store->end();
    const qint64 before = m_announcedCharacters;
    const Position from = m_announcedEnd;
    m_announcedCharacters = characters;
    m_announcedEnd = end;
    if (!QAccessible::isActive() || characters <= before || characters > INT_MAX)
        return;
    QAccessibleTextInsertEvent event(this, int(before), m_store->text(from, end, u"\n"));
    QAccessible::updateAccessibility(&event);
}

// Resets whatever pointed into the old lines: search, layouts, place in view, selection, pending
// follow and announced marks. A position left over could lie beyond the end of the new content.
void LogView::storeCleared()
{
    // A search under way ends with the lines it was looking through: nothing left to match.
    const bool wasFinding = m_find.has_value();
    cancelFind();
    if (wasFinding)
        Q_EMIT found(false);
    dropLayouts();
    m_top = 0;
    m_topRow = 0;
    m_anchor = m_caret = Position{};
    m_followPending = false;
    m_announcedCharacters = 0;
    m_announcedEnd = Position{};
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, 0);
        QAccessible::updateAccessibility(&event);
    }
    updateScrollBar();
    viewport()->update();
    tellShownChanged();
}

void LogView::followEnd()
{
    m_followPending = true;
    scheduleRefresh();
}

void LogView::scheduleRefresh()
{
    // Many records in one turn of the event loop cost one refresh, and so do the records of a
    // frame's time.
    m_refreshPending = true;
    if (m_refreshTimer.isActive())
        return;
    // The delay is what is left of the frame: 5 ms after the last refresh it waits 11 ms, after 40
    // ms it does not wait. Before the first refresh the clock is not valid, which counts as a full
    // frame gone by.
    const qint64 since = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : kFrameMs;
    m_refreshTimer.start(int(std::clamp<qint64>(kFrameMs - since, 0, kFrameMs)));
}

// Runs a pending refresh now. Without it a user's action would work on the old place in view, and
// a follow still pending would afterwards scroll away from what the action had just shown.
void LogView::settle()
{
    if (m_refreshPending)
        refresh();
}

void LogView::refresh()
{
    // settle can get here ahead of the timer, which would then fire a second time for the same
    // records.
    m_refreshTimer.stop();
    m_refreshPending = false;
    m_sinceRefresh.start();
    if (!m_store)
        return;
    if (m_followPending) {
        m_followPending = false;
        // The caret goes to the end; a selection the user made stays for copying.
        if (!hasSelection())
            m_anchor = m_caret = m_store->end();
        setTop(bottomTop());
    } else {
        updateScrollBar();
    }
    viewport()->update();
    tellShownChanged();
}

void LogView::tellShownChanged()
{
    Q_EMIT shownChanged();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// ---------------------------------------------------------------- layout

// Every row is as high as a row of Chinese: the log's lines are mostly Chinese, and where the
// window's font has no Chinese (an English desktop's, say) the Chinese comes from a fallback font
// that stands taller, which rows of the window font's own spacing would crowd together.
int LogView::rowHeight() const
{
    // Zero means not measured yet; a font change sets it back to zero. The result is at least 1
    // because viewportRows and positionAt divide by it.
    if (m_rowHeight == 0) {
        QTextLayout sample(QStringLiteral("返回接收成功 Ag"), font());
        sample.beginLayout();
        const QTextLine line = sample.createLine();
        sample.endLayout();
        m_rowHeight = std::max({1, fontMetrics().lineSpacing(), int(std::ceil(line.height()))});
    }
    return m_rowHeight;
}

int LogView::textWidth() const
{
    return std::max(20, viewport()->width() - 2 * kMargin);
}

int LogView::heightForRows(int rows) const
{
    // The height of the whole widget, so the frame is added to the margins that viewportRows takes
    // off the viewport alone.
    return rows * rowHeight() + 2 * kMargin + 2 * frameWidth();
}

int LogView::viewportRows() const
{
    return std::max(1, (viewport()->height() - 2 * kMargin) / rowHeight());
}

void LogView::dropLayouts()
{
    m_layouts.clear();
    m_layoutChars = 0;
    m_layoutWidth = textWidth();
}

// The layout belongs to the cache. The pointer holds only until the cache drops that entry, which
// a later call for another line can cause, so use it before asking for the next line.
QTextLayout* LogView::layoutOf(qint64 line) const
{
    if (m_layoutWidth != textWidth()) {
        m_layouts.clear();
        m_layoutChars = 0;
        m_layoutWidth = textWidth();
    }
    // Only the last line can still grow: its layout is made again when it has.
    const qsizetype bytes = m_store ? m_store->lineBytes(line).size() : 0;
    // The byte size serves as the version of a line: if it is the same, the layout is still good,
    // and the text need not be fetched to find out.
    auto found = m_layouts.find(line);
    if (found != m_layouts.end() && found->second.bytes == bytes)
        return found->second.layout.get();
    const QString text = m_store ? m_store->line(line) : QString();
    if (found != m_layouts.end()) {
        m_layoutChars -= found->second.layout->text().size();
        m_layouts.erase(found);
    }
    // Checked before the new line is added, so a single line longer than the limit is still laid
    // out and cached, alone.
    if (m_layouts.size() >= kLayoutCache || m_layoutChars + text.size() > kLayoutCacheChars) {
        m_layouts.clear();
        m_layoutChars = 0;
    }
    m_layoutChars += text.size();
    auto layout = std::make_unique<QTextLayout>(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const int rowH = rowHeight();
    int row = 0;
    layout->beginLayout();
    // Rows are placed at multiples of rowHeight, not at the heights Qt would give them. Hit
    // testing, painting and scrolling all count in that unit, so a row placed otherwise would be
    // drawn in one place and clicked in another.
    for (QTextLine l = layout->createLine(); l.isValid(); l = layout->createLine()) {
        l.setLineWidth(m_layoutWidth);
        l.setPosition(QPointF(0, row * rowH));
        ++row;
    }
    layout->endLayout();
    QTextLayout* out = layout.get();
    m_layouts[line] = CachedLayout{std::move(layout), bytes};
    return out;
}

int LogView::rowsOf(qint64 line) const
{
    return std::max(1, layoutOf(line)->lineCount());
}

// A column that no row holds counts as being in the last row.
int LogView::rowOf(Position at) const
{
    QTextLayout* layout = layoutOf(at.line);
    const QTextLine l = layout->lineForTextPosition(int(at.column));
    return l.isValid() ? l.lineNumber() : std::max(0, layout->lineCount() - 1);
}

LogView::Top LogView::topShowingLast(qint64 line, int row) const
{
    int need = viewportRows() - (row + 1);
    if (need <= 0)
        return Top{line, -need};
    for (qint64 l = line - 1; l >= 0; --l) {
        const int rows = rowsOf(l);
        if (rows >= need)
            return Top{l, rows - need};
        need -= rows;
    }
    return Top{};
}

LogView::Top LogView::bottomTop() const
{
    if (!m_store)
        return Top{};
    const qint64 last = m_store->lineCount() - 1;
    return topShowingLast(last, rowsOf(last) - 1);
}

// Sets range and value from the state of the view and pulls the top back if it lies beyond the
// bottom, as when the view has grown taller. The range is in log lines because counting rows would
// mean laying out the whole log. m_settingBar must be on around setRange and setValue, since both
// can emit valueChanged.
void LogView::updateScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    const Top bottom = bottomTop();
    m_settingBar = true;
    bar->setRange(0, int(std::min<qint64>(bottom.line, INT_MAX)));
    bar->setPageStep(std::max(1, viewportRows() - 1));
    if (m_top > bottom.line || (m_top == bottom.line && m_topRow > bottom.row)) {
        m_top = bottom.line;
        m_topRow = bottom.row;
    }
    bar->setValue(int(m_top));
    m_settingBar = false;
}

// The place asked for may lie beyond the bottom, as updateScrollBar pulls it back. shownChanged is
// not emitted here; scrollToLine, scrollRows and ensureVisible do so after the call.
void LogView::setTop(Top top)
{
    m_top = top.line;
    m_topRow = top.row;
    updateScrollBar();
    viewport()->update();
}

// ---------------------------------------------------------------- scrolling

void LogView::scrollToLine(qint64 line)
{
    settle();
    if (!m_store)
        return;
    setTop(Top{std::clamp<qint64>(line, 0, m_store->lineCount() - 1), 0});
    tellShownChanged();
}

// Goes row by row, down for a positive delta, and stops at the bottom or at the first row of the
// log. Stepping down from the last row of a line gives row 0 of the next; stepping up from row 0
// gives the last row of the line before.
void LogView::scrollRows(int delta)
{
    settle();
    if (!m_store)
        return;
    const Top bottom = bottomTop();
    Top t{m_top, m_topRow};
    for (; delta > 0; --delta) {
        if (t.line > bottom.line || (t.line == bottom.line && t.row >= bottom.row))
            break;
        if (t.row + 1 < rowsOf(t.line))
            ++t.row;
        else
            t = Top{t.line + 1, 0};
    }
    for (; delta < 0; ++delta) {
        if (t.row > 0)
            --t.row;
        else if (t.line > 0)
            t = Top{t.line - 1, rowsOf(t.line - 1) - 1};
        else
            break;
    }
    setTop(t);
    tellShownChanged();
}

// Scrolls as little as needed: a place above the view becomes its top row, one below becomes its
// bottom row, and one in view moves nothing.
void LogView::ensureVisible(Position at)
{
    if (!m_store)
        return;
    at = clampToLog(at);
    const int row = rowOf(at);
    if (at.line < m_top || (at.line == m_top && row < m_topRow)) {
        setTop(Top{at.line, row});
        tellShownChanged();
        return;
    }
    // Rows from the top of the view down to the place.
    const int rows = viewportRows();
    // Starts below zero for the rows of the top line that are out of sight. With m_topRow 2, a top
    // line of 5 rows and a next line of 4, the line after them starts at 7; in a view of 10 rows
    // its row 2 is visible and its row 3 makes the view scroll. The loop ends once the view is
    // full, so a far place does not cause all lines up to it to be laid out.
    int counted = -m_topRow;
    for (qint64 l = m_top; l < at.line && counted < rows; ++l)
        counted += rowsOf(l);
    if (counted + row < rows)
        return;
    setTop(topShowingLast(at.line, row));
    tellShownChanged();
}

void LogView::showLines(qint64 first, qint64 last)
{
    if (!m_store)
        return;
    settle();
    const Position from = clampToLog(Position{first, 0});
    const Position to = clampToLog(Position{last, m_store->line(last).size()});
    setSelection(from, to);
    // The end first and the start second: if the range is taller than the view, its start is what
    // stays in sight.
    ensureVisible(to);
    ensureVisible(from);
}

// A line that is cut off by the lower edge counts as shown.
qint64 LogView::lastShownLine() const
{
    if (!m_store)
        return 0;
    const int height = viewport()->height();
    int y = kMargin - m_topRow * rowHeight();
    qint64 l = m_top;
    for (; l < m_store->lineCount(); ++l) {
        y += rowsOf(l) * rowHeight();
        if (y >= height)
            break;
    }
    return std::min(l, m_store->lineCount() - 1);
}

QStringList LogView::shownLines() const
{
    QStringList out;
    if (!m_store)
        return out;
    const qint64 last = lastShownLine();
    for (qint64 l = m_top; l <= last; ++l)
        out << m_store->line(l);
    return out;
}

// ---------------------------------------------------------------- painting and hit testing

void LogView::paintEvent(QPaintEvent*)
{
    if (!m_store)
        return;
    QPainter painter(viewport());
    const int height = viewport()->height();
    const int rowH = rowHeight();
    const Position from = std::min(m_anchor, m_caret);
    const Position to = std::max(m_anchor, m_caret);
    QTextCharFormat selected;
    selected.setBackground(
        palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
    selected.setForeground(
        palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
    int y = kMargin - m_topRow * rowH;
    qint64 last = m_top;
    for (qint64 l = m_top; l < m_store->lineCount() && y < height; ++l) {
        QTextLayout* layout = layoutOf(l);
        QList<QTextLayout::FormatRange> selections;
        if (from != to && l >= from.line && l <= to.line) {
            const int start = l == from.line ? int(from.column) : 0;
            const int end = l == to.line ? int(to.column) : layout->text().size() + 1;
            selections.append(QTextLayout::FormatRange{start, end - start, selected});
        }
        layout->draw(&painter, QPointF(kMargin, y), selections);
        if (hasFocus() && l == m_caret.line)
            layout->drawCursor(&painter, QPointF(kMargin, y), int(m_caret.column));
        y += rowsOf(l) * rowH;
        last = l;
    }
    // Only after the loop, when the last painted line is known and no layout pointer is in use any
    // more.
    trimLayouts(m_top, last);
}

void LogView::trimLayouts(qint64 first, qint64 last) const
{
    // Lines a few screens away from sight are laid out again if they come back into it: following
    // a long session keeps no layouts of the lines that scrolled away.
    const qint64 margin = 2 * viewportRows();
    if (qint64(m_layouts.size()) <= (last - first) + 4 * margin)
        return;
    for (auto it = m_layouts.begin(); it != m_layouts.end();) {
        if (it->first < first - margin || it->first > last + margin) {
            m_layoutChars -= it->second.layout->text().size();
            it = m_layouts.erase(it);
        } else {
            ++it;
        }
    }
}

// Gives a place in the log for any point, also one outside the text: above the first line it takes
// that line's row 0, below the last line the last row. y starts above the viewport by the hidden
// rows. Were kMargin 4 and rows 20 high, with one row hidden y would be -16, and a point at 10
// would fall in row 26 / 20 = 1, the first one visible.
LogView::Position LogView::positionAt(QPoint point) const
{
    if (!m_store)
        return Position{};
    const int rowH = rowHeight();
    int y = kMargin - m_topRow * rowH;
    const qint64 count = m_store->lineCount();
    for (qint64 l = m_top; l < count; ++l) {
        const int h = rowsOf(l) * rowH;
        if (point.y() < y + h || l == count - 1) {
            QTextLayout* layout = layoutOf(l);
            const int row = std::clamp((point.y() - y) / rowH, 0, std::max(0, layout->lineCount() - 1));
            const QTextLine line = layout->lineAt(row);
            const int column = line.isValid() ? line.xToCursor(point.x() - kMargin) : 0;
            return Position{l, column};
        }
        y += h;
    }
    return m_store->end();
}

// In viewport coordinates, and empty if the line is not in view. The width is at least 1, also at
// the end of a line, where no character follows.
QRect LogView::characterRect(Position at) const
{
    if (!m_store || at.line < m_top || at.line > lastShownLine())
        return QRect();
    const int rowH = rowHeight();
    int y = kMargin - m_topRow * rowH;
    for (qint64 l = m_top; l < at.line; ++l)
        y += rowsOf(l) * rowH;
    QTextLayout* layout = layoutOf(at.line);
    const QTextLine line = layout->lineForTextPosition(int(at.column));
    if (!line.isValid())
        return QRect(kMargin, y, 1, rowH);
    const qreal x = line.cursorToX(int(at.column));
    const qreal next = int(at.column) < layout->text().size() ? line.cursorToX(int(at.column) + 1) : x + 1;
    return QRect(int(kMargin + x), y + int(line.y()), std::max(1, int(next - x)), rowH);
}

// ---------------------------------------------------------------- selection

LogView::Position LogView::clampToLog(Position at) const
{
    if (!m_store)
        return Position{};
    // The line first, because the limit of the column is the length of the line arrived at.
    at.line = std::clamp<qint64>(at.line, 0, m_store->lineCount() - 1);
    at.column = std::clamp<qsizetype>(at.column, 0, m_store->line(at.line).size());
    return at;
}

// The anchor is where the selection began and the caret where it ends now, so the caret may come
// first; code that needs them in order takes min and max. The accessibility event gets the ordered
// range, and after it the cursor, which can be at either end.
void LogView::setSelection(Position anchor, Position caret)
{
    m_anchor = clampToLog(anchor);
    m_caret = clampToLog(caret);
    viewport()->update();
    if (QAccessible::isActive()) {
        const auto offset = [this](Position at) {
            return int(std::min<qint64>(m_store ? m_store->characterOffset(at) : 0, INT_MAX));
        };
        QAccessibleTextSelectionEvent event(this, offset(std::min(m_anchor, m_caret)),
                                            offset(std::max(m_anchor, m_caret)));
        event.setCursorPosition(offset(m_caret));
        QAccessible::updateAccessibility(&event);
    }
}

void LogView::selectAll()
{
    settle();
    if (m_store)
        setSelection(Position{}, m_store->end());
}

QString LogView::selectedText() const
{
    if (!m_store)
        return QString();
    return m_store->text(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), u"\n");
}

void LogView::copy() const
{
    // With nothing selected the clipboard keeps what it had.
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

// Without extend the anchor goes along with the caret, which ends the selection; with it the
// anchor stays and the selection grows or shrinks.
void LogView::moveCaret(Position to, bool extend)
{
    to = clampToLog(to);
    setSelection(extend ? m_anchor : to, to);
    ensureVisible(to);
}

// ---------------------------------------------------------------- mouse, keys, menu

void LogView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Must come before positionAt: a refresh still pending could scroll the view, and the point
    // would then be looked up among lines that are about to move.
    settle();
    const Position at = positionAt(event->position().toPoint());
    setSelection((event->modifiers() & Qt::ShiftModifier) ? m_anchor : at, at);
    m_dragging = true;
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPoint at = event->position().toPoint();
    // Outside the viewport each move event scrolls one row. The selection is set after that, so it
    // reaches to the line that has just come into view.
    if (at.y() < 0)
        scrollRows(-1);
    else if (at.y() > viewport()->height())
        scrollRows(1);
    setSelection(m_anchor, positionAt(at));
}

void LogView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        // The selection clipboard of X11 gets what is selected, as in any text box.
        if (hasSelection() && QGuiApplication::clipboard()->supportsSelection())
            QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
    }
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_store)
        return;
    const Position at = positionAt(event->position().toPoint());
    const QString text = m_store->line(at.line);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(int(at.column));
    // On a boundary the word starts at the column itself, otherwise at the boundary before it. The
    // position is set again for the end because toPreviousBoundary has moved the finder. Both
    // searches give -1 when there is no boundary, which becomes the start or the end of the line.
    const qsizetype start = words.isAtBoundary() ? at.column : words.toPreviousBoundary();
    words.setPosition(int(at.column));
    const qsizetype end = words.toNextBoundary();
    setSelection(Position{at.line, std::max<qsizetype>(0, start)},
                 Position{at.line, end < 0 ? text.size() : end});
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    settle();
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    if (!m_store) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    Position to = m_caret;
    const qsizetype lineLength = m_store->line(m_caret.line).size();
    switch (event->key()) {
    case Qt::Key_Left:
        if (to.column > 0)
            --to.column;
        else if (to.line > 0)
            to = Position{to.line - 1, m_store->line(to.line - 1).size()};
        break;
    case Qt::Key_Right:
        if (to.column < lineLength)
            ++to.column;
        else if (to.line + 1 < m_store->lineCount())
            to = Position{to.line + 1, 0};
        break;
    // Up and Down go by log line, not by wrapped row. The column is kept and moveCaret cuts it to
    // the length of the new line, so passing a short line loses the old column.
    case Qt::Key_Up:
        to.line = std::max<qint64>(0, to.line - 1);
        break;
    case Qt::Key_Down:
        to.line = std::min(m_store->lineCount() - 1, to.line + 1);
        break;
    // A page is one row less than the view, which leaves a row of the old page in sight. The caret
    // goes as many lines as the view goes rows; where lines wrap the two drift apart, and
    // ensureVisible in moveCaret brings the caret back into view.
    case Qt::Key_PageUp:
        to.line = std::max<qint64>(0, to.line - std::max(1, viewportRows() - 1));
        scrollRows(-std::max(1, viewportRows() - 1));
        break;
    case Qt::Key_PageDown:
        to.line = std::min(m_store->lineCount() - 1, to.line + std::max(1, viewportRows() - 1));
        scrollRows(std::max(1, viewportRows() - 1));
        break;
    case Qt::Key_Home:
        to = control ? Position{} : Position{to.line, 0};
        break;
    case Qt::Key_End:
        to = control ? m_store->end() : Position{to.line, lineLength};
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    moveCaret(to, extend);
}

void LogView::wheelEvent(QWheelEvent* event)
{
    // One notch of a common wheel is 120, and turning it towards the user gives negative values:
    // -240 with 3 lines a notch is 6 rows down.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) {
        event->ignore();
        return;
    }
    scrollRows(-notches * QApplication::wheelScrollLines());
    event->accept();
}

void LogView::contextMenuEvent(QContextMenuEvent* event)
{
    settle();
    // A popup, not exec(): the event loop goes on while the menu is open.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("logContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copyAction = menu->addAction(tr("复制"), this, &LogView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction* allAction = menu->addAction(tr("全选"), this, &LogView::selectAll);
    allAction->setShortcut(QKeySequence::SelectAll);
    menu->addSeparator();
    QAction* findAction = menu->addAction(tr("查找…"), this, &LogView::findRequested);
    findAction->setShortcut(QKeySequence::Find);
    menu->addAction(tr("另存为…"), this, &LogView::saveRequested)->setShortcut(kSaveAsKeys);
    // On a frame's record (the line clicked, or the caret's from the keyboard): its bytes in the
    // form the hex box takes, the frame as C source for a firmware, and the way to its row in the
    // timeline. Elsewhere the menu is as it always was.
    const qint64 line = event->reason() == QContextMenuEvent::Mouse
                            ? positionAt(viewport()->mapFromGlobal(event->globalPos())).line
                            : m_caret.line;
    const std::optional<QByteArray> frame = m_store ? core::frameAtLine(*m_store, line) : std::nullopt;
    const bool inTimeline = m_hasFrame && m_hasFrame(line);
    if (frame || inTimeline)
        menu->addSeparator();
    if (frame) {
        // The actions below hold their own copy of the bytes, because the log can grow or be
        // cleared while the menu is open.
        QAction* hex = menu->addAction(tr("复制为十六进制"), this, [bytes = *frame] {
            QGuiApplication::clipboard()->setText(core::hexItems(bytes, QString()));
        });
        hex->setObjectName(QStringLiteral("copyFrameAsHex"));
        QAction* cArray = menu->addAction(tr("复制为C数组"), this, [bytes = *frame] {
            QGuiApplication::clipboard()->setText(text::frameCArray(bytes));
        });
        cArray->setObjectName(QStringLiteral("copyFrameAsCArray"));
        QAction* keep = menu->addAction(tr("保存为常用帧"), this,
                                        [this, bytes = *frame] { Q_EMIT saveFrameRequested(bytes); });
        keep->setObjectName(QStringLiteral("saveAsSavedFrame"));
    }
    if (inTimeline)
        menu->addAction(tr("在时间线中显示"), this, [this, line] { Q_EMIT timelineRequested(line); });
    menu->popup(event->globalPos());
}

bool LogView::viewportEvent(QEvent* event)
{
    // The context menu is the view's own, whichever part of it is clicked.
    if (event->type() == QEvent::ContextMenu) {
        contextMenuEvent(static_cast<QContextMenuEvent*>(event));
        return true;
    }
    // Without a meaning function the event goes on to the base class. With one, a line that has no
    // meaning hides the tooltip left from the line before.
    if (event->type() == QEvent::ToolTip && m_meaning) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Position at = positionAt(help->pos());
        const QString meaning =
            m_store && at.line < m_store->lineCount() ? m_meaning(m_store->line(at.line)) : QString();
        if (meaning.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), meaning, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void LogView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Another width wraps the lines differently, so layouts and row counts made for the old one no
    // longer hold.
    dropLayouts();
    const bool atBottom = [&] {
        const Top bottom = bottomTop();
        return m_top >= bottom.line;
    }();
    updateScrollBar();
    if (atBottom)
        setTop(bottomTop());
}

void LogView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Before updateScrollBar, which through viewportRows would otherwise go on using the
        // height of the old font.
        m_rowHeight = 0;
        dropLayouts();
        updateScrollBar();
        viewport()->update();
    }
}

void LogView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Focus decides the colours of the selection and whether the caret is drawn, so both gaining
    // and losing it need a repaint.
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// ---------------------------------------------------------------- find

void LogView::cancelFind()
{
    m_findTimer.stop();
    m_find.reset();
}

void LogView::find(const QString& needle, bool backward, bool fromSelectionStart)
{
    settle();
    cancelFind();
    if (!m_store || needle.isEmpty())
        return;
    const Position from = std::min(m_anchor, m_caret);
    const Position to = std::max(m_anchor, m_caret);
    // Backward looks from the start of the selection and forward from its end, so repeating a find
    // passes the match that is selected. fromSelectionStart lets a forward search find the match
    // at the current place again, as when the needle is being typed.
    const Position start = backward ? from : (fromSelectionStart ? from : to);
    m_find.emplace(*m_store, needle, backward, start);
    // The first slice runs at once, so a near match is shown without a turn of the event loop. It
    // may already have ended the search, hence the check before the timer is started.
    findSlice();
    if (m_find)
        m_findTimer.start();
}

void LogView::findSlice()
{
    if (!m_find || !m_store) {
        cancelFind();
        return;
    }
    switch (m_find->step(kSliceMs)) {
    case core::LogSearch::Outcome::Searching:
        return; // the next slice comes after the events waiting now
    case core::LogSearch::Outcome::NotFound:
        cancelFind();
        Q_EMIT found(false);
        return;
    case core::LogSearch::Outcome::Found: {
        // Both ends are read before cancelFind, which destroys the search. The signal comes last,
        // so that a receiver may start a new search without having it cancelled here.
        const Position match = m_find->matchStart();
        const Position end = m_find->matchEnd();
        cancelFind();
        setSelection(match, end);
        ensureVisible(end);
        ensureVisible(match);
        Q_EMIT found(true);
        return;
    }
    }
}

// ---------------------------------------------------------------- save

void LogView::saveTo(const QString& path, Encoding encoding)
{
    settle();
    // A new save takes the place of one still running; the earlier one is cancelled and emits no
    // saved signal.
    if (m_save) {
        m_save->save.cancel();
        m_save.reset();
    }
    // Stands in when no store is set, so that saving works the same way with an empty log.
    static const core::LogStore empty;
    m_save = std::make_unique<Save>(m_store ? *m_store : empty, path,
                                    encoding == Encoding::Utf8 ? core::LogSave::Encoding::Utf8
                                                               : core::LogSave::Encoding::CodePage936);
    if (!m_save->save.open()) {
        const QString message = m_save->save.error();
        m_save.reset();
        Q_EMIT saved(false, message);
        return;
    }
    m_saveTimer.start();
}

bool LogView::saving() const
{
    return m_save != nullptr;
}

// Writes for up to kSliceMs and then leaves the rest to the next timer event. saved is emitted
// once, after the last step.
void LogView::saveSlice()
{
    if (!m_save) {
        m_saveTimer.stop();
        return;
    }
    QElapsedTimer slice;
    slice.start();
    bool more = true;
    while (more && slice.elapsed() < kSliceMs)
        more = m_save->save.step();
    if (more)
        return;
    m_saveTimer.stop();
    // A save that failed in a step is not committed. The message is read before the reset, and the
    // reset comes before the signal, so a receiver finds saving() false and may start another
    // save.
    const bool ok = !m_save->save.failed() && m_save->save.commit();
    const QString message = m_save->save.error();
    m_save.reset();
    Q_EMIT saved(ok, message);
}

// ---------------------------------------------------------------- the controller's box

void ViewLogBox::showStore(const core::LogStore* store)
{
    if (m_view)
        m_view->setStore(store);
}

void ViewLogBox::grew()
{
    if (m_view)
        m_view->storeGrew();
}

void ViewLogBox::clear()
{
    if (m_view)
        m_view->storeCleared();
}

void ViewLogBox::moveCaretToEnd()
{
    if (m_view)
        m_view->followEnd();
}

} // namespace ui
