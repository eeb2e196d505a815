/*
 * Shortens text only while painting, so text() is left as it was set. Both classes lower their
 * minimum width hint, which lets a layout squeeze them below their text. The label asks elided()
 * before it paints or shows a tooltip; the button shortens its caption at every paint.
 */
#include "ui/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolTip>
#include <algorithm>

namespace ui {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {}

// Room for a few characters and the ellipsis; the bar gives it its whole text when it can.
QSize ElidedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    // The smaller of the two widths: a short text asks for no more than it needs.
    return QSize(std::min(whole.width(), fontMetrics().averageCharWidth() * 8), whole.height());
}

bool ElidedLabel::elided() const
{
    // The same width that paintEvent shortens to, so the tooltip appears just when the text is
    // cut.
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

bool ElidedLabel::event(QEvent* event)
{
    // A tooltip set on the label wins over the whole text.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && elided()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    if (!elided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect room = contentsRect();
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(),
                          fontMetrics().elidedText(text(), Qt::ElideRight, room.width()), foregroundRole());
}

ElidedToolButton::ElidedToolButton(QWidget* parent) : QToolButton(parent) {}

QSize ElidedToolButton::minimumSizeHint() const
{
    const QSize whole = QToolButton::minimumSizeHint();
    return QSize(std::min(whole.width(), fontMetrics().averageCharWidth() * 12), whole.height());
}

void ElidedToolButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const int margin = 2 * style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this);
    // Replaces the full caption that initStyleOption put in. A button narrower than the margin
    // would give a negative width, hence the 0.
    option.text = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, width() - margin));
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

} // namespace ui
