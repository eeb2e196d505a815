#pragma once
// The session on a time axis: one row per frame, a bar from sent to the answer and on to the
// 4F that ended its speech, replies as marks, refused and unanswered frames in their own
// colour, the first characters of the text as the label. The wheel zooms the time around the
// pointer, dragging scrolls time and rows, hovering shows the exact times. Only the rows in
// view are drawn, so 10⁵ frames paint as fast as ten.
//
// While it follows (the default, and again when asked), the newest frame and the present stay
// in view; the user's own zoom or drag stops following.

#include "session/session_record.h"

#include <QWidget>

#include <functional>

namespace ui {

class TimelinePlot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 18;
    static constexpr int kAxisHeight = 22;

    TimelinePlot(const session::SessionRecord& record, std::function<session::Micros()> now,
                 QWidget* parent = nullptr);

    // The record changed (or time went on): follows, if it does, and repaints.
    void refresh();
    void setFollowing(bool following);
    bool following() const { return m_following; }
    // Scrolls so that frame `index` is in view (the table's current row).
    void showFrame(qsizetype index);
    // Draws what the widget shows into `painter`, `size` large (the export).
    void render(QPainter& painter, QSize size) const;

    // The view: the time at the left edge, microseconds a pixel, the first row's offset.
    session::Micros leftTime() const { return m_left; }
    double microsPerPixel() const { return m_usPerPx; }
    // The text of the tooltip at a point, empty where there is no frame.
    QString hoverText(QPoint at) const;

    QSize sizeHint() const override { return {640, 400}; }

Q_SIGNALS:
    void followingChanged(bool following);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void follow();
    void stopFollowing();
    qsizetype rowAt(int y) const;
    double xOf(session::Micros t) const;
    session::Micros timeAt(double x) const;
    void clampRows();

    const session::SessionRecord& m_record;
    std::function<session::Micros()> m_now;
    session::Micros m_left = 0;
    double m_usPerPx = 20'000; // 20 ms a pixel: some thirteen seconds across 640 pixels
    int m_top = 0;             // pixels of rows scrolled above the view
    bool m_following = true;
    bool m_dragging = false;
    QPoint m_dragFrom;
    session::Micros m_dragLeft = 0;
    int m_dragTop = 0;
};

} // namespace ui
