/*
 * Turns a session record into bars and marks against a time axis, and mouse input into a new view
 * of it. The view is three values: the time at the left edge, the microseconds a pixel stands for
 * and the pixels of rows scrolled away; painting and tooltips both work from them. A changed
 * record arrives through refresh(), which moves the view to the newest frame while following and
 * otherwise just keeps the rows in range. The wheel, a drag or showFrame() ends the following,
 * since the next refresh would undo the move.
 */
#include "ui/timeline_plot.h"

#include "ui/timeline_table_model.h"
#include "ui/visible_text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ui {

namespace {

constexpr double kMinUsPerPx = 10;          // 10 µs a pixel
constexpr double kMaxUsPerPx = 3'600'000.0; // an hour a pixel
constexpr int kLabelChars = session::kLabelUnits;

const QColor kWaitColor(0x9E, 0xC5, 0xE8);       // sent → answer
const QColor kSpeechColor(0x6C, 0xBF, 0x6C);     // answer → 4F
const QColor kRefusedColor(0xE0, 0x50, 0x50);    // answered 45
const QColor kUnansweredColor(0xF0, 0xA0, 0x30); // no answer in time
const QColor kMarkColor(0x20, 0x20, 0x20);
const QColor kPauseColor(0xB8, 0xB8, 0xB8); // a pause's 41 → the resume's 41
constexpr double kMinMarkPx = 4;            // every frame shows, however short

// A step of the time axis: the round number of seconds nearest to 100 pixels.
double tickStep(double usPerPx)
{
    // The step is the smallest of 1, 2, 5 or 10 times a power of ten that spans at least 100
    // pixels. At 20'000 µs a pixel, want is 2'000'000 and the step is 2 s; at 30'000 it is 5 s,
    // about 167 pixels.
    const double want = usPerPx * 100;
    double step = 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(want)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * magnitude;
        if (step >= want)
            break;
    }
    return step;
}

// The limit is ten seconds either way, as an offset can be negative: 1'234 µs gives 1.2 ms,
// 12'345'678 µs gives 12.35 秒.
QString offsetText(session::Micros us)
{
    return std::abs(us) < 10'000'000
               ? QCoreApplication::translate("ui::TimelinePlot", "%1 ms").arg(double(us) / 1000.0, 0, 'f', 1)
               : QCoreApplication::translate("ui::TimelinePlot", "%1 秒").arg(double(us) / 1e6, 0, 'f', 2);
}

} // namespace

// follow() asks for the time at once, so `now` must be callable already; the record is held by
// reference and must outlive the widget.
TimelinePlot::TimelinePlot(const session::SessionRecord& record, std::function<session::Micros()> now,
                           QWidget* parent)
    : QWidget(parent), m_record(record), m_now(std::move(now))
{
    setMouseTracking(true);
    // Qt does not clear the background under this attribute, so render() has to fill the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("会话时间线图"));
    setAccessibleDescription(tr("每帧一行：从发送到接收（41）再到空闲（4F）；滚轮缩放，拖动滚动"));
    follow();
}

double TimelinePlot::xOf(session::Micros t) const
{
    return double(t - m_left) / m_usPerPx;
}

session::Micros TimelinePlot::timeAt(double x) const
{
    return m_left + session::Micros(x * m_usPerPx);
}

// The axis strip and the space below the last row both give -1. With m_top at 30, y = 50 gives (50
// - 22 + 30) / 18 = 3, the fourth row.
qsizetype TimelinePlot::rowAt(int y) const
{
    if (y < kAxisHeight)
        return -1;
    const qsizetype row = (y - kAxisHeight + m_top) / kRowHeight;
    return row < m_record.size() ? row : -1;
}

// Keeps m_top between 0 and the offset at which the last row rests on the bottom edge, or at 0
// when the rows fit. The cap at INT_MAX / 2 holds the height of a very long record within an int.
void TimelinePlot::clampRows()
{
    const int rowsHeight = int(std::min<qsizetype>(m_record.size() * kRowHeight, INT_MAX / 2));
    const int room = std::max(0, height() - kAxisHeight);
    m_top = std::clamp(m_top, 0, std::max(0, rowsHeight - room));
}

void TimelinePlot::follow()
{
    const session::Micros span = session::Micros(width() * m_usPerPx);
    if (m_record.size() == 0) {
        m_left = m_now() - session::Micros(double(span) * 0.9);
        m_top = 0;
        return;
    }
    // The present at nine tenths of the width, the newest row at the bottom; after a while with
    // nothing new the present moves on out of view and the newest frame's last event takes its
    // place, so the newest frames stay in view however long the line has been quiet.
    const session::Micros now = m_now();
    const qsizetype newest = m_record.size() - 1;
    const session::Frame f = m_record.frame(newest);
    session::Micros latest = f.sent;
    for (const std::optional<session::Micros> t :
         {f.wireEnd, f.answer ? std::optional(f.answer->at) : std::nullopt,
          f.end ? std::optional(f.end->at) : std::nullopt, f.cutAt, f.resumedAt})
        if (t)
            latest = std::max(latest, *t);
    // An older frame still open counts as well as the newest one: while anything is under way the
    // view moves on with the clock.
    const bool open = f.verdict == session::Verdict::Pending || m_record.oldestOpen() < m_record.size() - 1 ||
                      m_record.state() == session::ChipState::Speaking ||
                      m_record.state() == session::ChipState::Paused;
    // With nothing open the view goes with the clock until the newest frame's last event and stays
    // there: with latest at 50 s, now at 45 s gives 45 s and now at 70 s gives 50 s.
    const session::Micros right = open ? std::max(now, latest) : std::min(std::max(now, f.sent), latest);
    m_left = right - session::Micros(double(span) * 0.9);
    // A deliberately large offset, which clampRows() cuts back so that the newest row rests on the
    // bottom edge.
    m_top = INT_MAX / 2;
    clampRows();
}

void TimelinePlot::refresh()
{
    if (m_following)
        follow();
    else
        clampRows();
    update();
}

void TimelinePlot::setFollowing(bool following)
{
    if (m_following == following)
        return;
    // The flag changes before refresh(), which chooses by it, and the signal goes out last, so a
    // slot finds the view already moved.
    m_following = following;
    if (following)
        refresh();
    Q_EMIT followingChanged(following);
}

void TimelinePlot::stopFollowing()
{
    setFollowing(false);
}

void TimelinePlot::showFrame(qsizetype index)
{
    if (index < 0 || index >= m_record.size())
        return;
    stopFollowing();
    const session::Frame f = m_record.frame(index);
    // The sending goes to a tenth of the width and the row to the middle: index 100 at a height of
    // 400 gives 1800 - 189 = 1611, which clampRows() limits near the record's ends.
    m_left = f.sent - session::Micros(width() * m_usPerPx * 0.1);
    m_top = int(index * kRowHeight) - (height() - kAxisHeight) / 2;
    clampRows();
    update();
}

void TimelinePlot::render(QPainter& p, QSize size) const
{
    // `size` may differ from the widget's own, but left time, zoom and row offset are the
    // widget's, so a larger size shows more at the same scale.
    p.fillRect(QRect(QPoint(0, 0), size), palette().base());
    p.setFont(font());
    const QFontMetrics metrics(font());

    // The time axis: ticks at round offsets from the first frame, labelled with the wall clock.
    p.fillRect(0, 0, size.width(), kAxisHeight, palette().window());
    p.setPen(palette().color(QPalette::WindowText));
    if (m_record.size() > 0) {
        const session::Frame first =
            m_record.frame(std::clamp<qsizetype>(m_top / kRowHeight, 0, m_record.size() - 1));
        const double step = tickStep(m_usPerPx);
        const session::Micros origin = first.sent;
        // Rounding down starts at or before the left edge, so a label whose tick lies just outside
        // still shows its visible part. With the edge 3.5 s after the origin and a step of 2 s,
        // the first tick is at 2 s.
        const double from = std::floor(double(m_left - origin) / step) * step;
        for (double t = from; xOf(origin + session::Micros(t)) < size.width(); t += step) {
            const double x = xOf(origin + session::Micros(t));
            p.drawLine(QPointF(x, kAxisHeight - 5), QPointF(x, kAxisHeight));
            // A frame of a record without times is labelled with the time since it.
            const QString text =
                first.wallMs == session::kNoWallClock
                    ? u'+' + offsetText(session::Micros(t))
                    : QDateTime::fromMSecsSinceEpoch(first.wallMs + qint64(std::llround(t / 1000.0)))
                          .toString(step < 1'000'000 ? QStringLiteral("HH:mm:ss.zzz")
                                                     : QStringLiteral("HH:mm:ss"));
            p.drawText(QPointF(x + 2, kAxisHeight - 7), text);
        }
    } else {
        p.drawText(QRect(0, kAxisHeight, size.width(), size.height() - kAxisHeight), Qt::AlignCenter,
                   tr("尚无发出的帧"));
    }
    p.drawLine(0, kAxisHeight - 1, size.width(), kAxisHeight - 1);

    // Only the rows in view.
    const qsizetype firstRow = m_top / kRowHeight;
    const qsizetype lastRow = std::min<qsizetype>(m_record.size() - 1, (m_top + size.height()) / kRowHeight);
    const session::Micros now = m_now();
    // The first row may be scrolled by part of its height; the clip keeps it from painting over
    // the axis.
    p.setClipRect(0, kAxisHeight, size.width(), size.height() - kAxisHeight);
    for (qsizetype row = firstRow; row <= lastRow; ++row) {
        const session::Frame f = m_record.frame(row);
        const int y = kAxisHeight + int(row * kRowHeight) - m_top;
        const QRectF bar(0, y + 3, 0, kRowHeight - 6);
        const session::Micros wireEnd = f.wireEnd.value_or(now);
        const auto span = [&](session::Micros a, session::Micros b, const QBrush& brush) {
            // Times far outside the view are pulled in to just beyond its edges, and short bars
            // are widened: 30 ms at 20'000 µs a pixel is 1.5 pixels, painted 4 wide.
            const double x0 = std::max(-2.0, xOf(a));
            const double x1 = std::min(double(size.width()) + 2, std::max(xOf(b), x0 + kMinMarkPx));
            if (x1 >= 0 && x0 <= size.width())
                p.fillRect(QRectF(x0, bar.top(), x1 - x0, bar.height()), brush);
        };
        switch (f.verdict) {
        case session::Verdict::Refused:
            span(f.sent, f.answer ? f.answer->at : wireEnd, kRefusedColor);
            break;
        case session::Verdict::Unanswered:
            span(f.sent, wireEnd + session::kAnswerBound, kUnansweredColor);
            break;
        case session::Verdict::Pending:
            span(f.sent, std::max(now, wireEnd), kWaitColor);
            break;
        case session::Verdict::Accepted:
            // The answer is read without a test, so an accepted frame must carry one. The branches
            // below go in order: ended by 4F, cut, resumed, still speaking; when none holds, the
            // wait is all that is drawn.
            span(f.sent, f.answer->at, kWaitColor);
            if (f.end && f.end->code == 0x4F) {
                span(f.answer->at, f.end->at, kSpeechColor);
            } else if (f.cutAt) {
                // Cut short: hatched, and closed by a bar where the chip stopped.
                span(f.answer->at, *f.cutAt, QBrush(kSpeechColor, Qt::BDiagPattern));
                const double x = xOf(*f.cutAt);
                p.fillRect(QRectF(x - 1, bar.top() - 2, 2, bar.height() + 4), kSpeechColor.darker(160));
            } else if (f.resumedAt) {
                span(f.answer->at, *f.resumedAt, kPauseColor);
            } else if (row == m_record.oldestOpen() && m_record.state() == session::ChipState::Speaking &&
                       (f.command == 0x01 || f.command == 0x32))
                span(f.answer->at, now, kSpeechColor);
            break;
        }
        // Replies as marks, at most one a pixel: a chip that floods the line gives the newest
        // frame a reply for every burst, thousands in a minute.
        p.setPen(kMarkColor);
        session::Micros from = timeAt(-40);
        while (const std::optional<session::Reply> r = m_record.replyFrom(row, from)) {
            const double x = xOf(r->at);
            if (x > size.width())
                break;
            p.drawLine(QPointF(x, y + 1), QPointF(x, y + kRowHeight - 1));
            // The next search starts at the following pixel, skipping replies that would fall on
            // this one. Taking at least r->at + 1 makes the start advance, so the loop cannot stay
            // at one reply.
            from = std::max(r->at + 1, timeAt(std::floor(x) + 1));
        }
        QString label =
            QStringLiteral("%1 %2").arg(row + 1).arg(visibleText(frameLabel(f).left(kLabelChars)));
        if (f.cutAt)
            label += QStringLiteral("（%1）").arg(speechEndText(f.speechEnd));
        // The label of a frame sent left of the view sticks to the left edge, so a long bar keeps
        // its name.
        const double lx = std::max(2.0, xOf(f.sent) + 3);
        if (lx < size.width())
            p.drawText(QPointF(lx, y + kRowHeight - 5), metrics.elidedText(label, Qt::ElideRight, 200));
    }
    p.setClipping(false);
}

void TimelinePlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    render(p, size());
}

QString TimelinePlot::hoverText(QPoint at) const
{
    const qsizetype row = rowAt(at.y());
    if (row < 0)
        return QString();
    const session::Frame f = m_record.frame(row);
    const auto wall = [&](session::Micros t) {
        // An event's wall clock is the sending's plus the distance in milliseconds; the mark for
        // no wall clock is passed on unchanged for wallClockText() to name.
        return wallClockText(f.wallMs == session::kNoWallClock ? f.wallMs : f.wallMs + (t - f.sent) / 1000);
    };
    QStringList lines;
    lines << tr("第 %1 帧，%2 字节").arg(row + 1).arg(f.bytes);
    lines << tr("发送：%1").arg(wallClockText(f.wallMs));
    if (f.wireEnd)
        lines << tr("线路结束：%1（+%2）").arg(wall(*f.wireEnd), offsetText(*f.wireEnd - f.sent));
    for (const session::Reply& r : m_record.replies(row, kShownReplies))
        lines << tr("应答 %1：%2（线路结束后 %3）")
                     .arg(QStringLiteral("%1").arg(r.code, 2, 16, QChar(u'0')).toUpper(), wall(r.at),
                          offsetText(r.at - f.wireEnd.value_or(f.sent)));
    if (const qsizetype all = m_record.replyCount(row); all > kShownReplies)
        lines << tr("…共 %1 个应答").arg(all);
    if (const std::optional<session::Micros> us = f.acceptMicros())
        lines << tr("接收 %1 ms").arg(double(*us) / 1000.0, 0, 'f', 1);
    if (const std::optional<session::Micros> us = f.spokenMicros())
        lines << tr("播音 %1 秒").arg(double(*us) / 1e6, 0, 'f', 2);
    if (f.cutAt)
        lines << tr("播音被打断：%1").arg(speechEndText(f.speechEnd));
    if (f.resumedAt)
        lines << tr("暂停 %1 秒").arg(double(f.pausedMicros) / 1e6, 0, 'f', 2);
    if (f.verdict == session::Verdict::Unanswered)
        lines << tr("无应答");
    if (f.verdict == session::Verdict::Refused)
        lines << tr("接收失败");
    return lines.join(u'\n');
}

bool TimelinePlot::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = hoverText(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void TimelinePlot::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    stopFollowing();
    const double x = event->position().x();
    // The time under the pointer is taken before the zoom changes and put back under it
    // afterwards. One notch of 120 turns 20'000 into 16'000 µs a pixel; at x = 320 the pinned time
    // goes from 6.4 s to 5.12 s off the left edge, so m_left moves on by 1.28 s.
    const session::Micros pinned = timeAt(x);
    m_usPerPx = std::clamp(m_usPerPx * std::pow(0.8, delta / 120.0), kMinUsPerPx, kMaxUsPerPx);
    m_left = pinned - session::Micros(x * m_usPerPx);
    update();
    event->accept();
}

void TimelinePlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // Each move is worked out from the view at the press, not from the last move, so rounding does
    // not add up and a drag past the last row comes back in step with the pointer.
    m_dragFrom = event->position().toPoint();
    m_dragLeft = m_left;
    m_dragTop = m_top;
    setCursor(Qt::ClosedHandCursor);
}

void TimelinePlot::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPoint d = event->position().toPoint() - m_dragFrom;
    // A shake of up to two pixels during a click does not end the following; the next refresh puts
    // the view back.
    if (d.manhattanLength() > 2)
        stopFollowing();
    m_left = m_dragLeft - session::Micros(d.x() * m_usPerPx);
    m_top = m_dragTop - d.y();
    clampRows();
    update();
}

void TimelinePlot::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
    unsetCursor();
}

void TimelinePlot::resizeEvent(QResizeEvent*)
{
    // The followed view depends on width and height, and without following a taller widget may
    // need a smaller row offset.
    refresh();
}

} // namespace ui
