#include "ui/keyboard_focus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QInputMethodEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

namespace ui {

namespace {

// The frame in the palette's highlight colour, two pixels wide, where the base style draws a
// faint one (or, for some controls, none at all).
class FocusFrameStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element != CE_FocusFrame) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPen pen(option->palette.color(QPalette::Active, QPalette::Highlight), 2);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 3, 3);
        painter->restore();
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin)
            return 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

bool byKeyboard(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

} // namespace

KeyboardFocus::KeyboardFocus(QWidget* window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

void KeyboardFocus::frame(QWidget* widget)
{
    // Made when the keyboard first moves the focus: its style is a second instance of the
    // application's, which the start-up need not pay for.
    if (!m_frame) {
        if (!widget)
            return;
        m_frame = new QFocusFrame(m_window);
        m_frame->setObjectName(QStringLiteral("focusFrame"));
        m_frameStyle = new FocusFrameStyle;
        m_frameStyle->setParent(m_frame);
        m_frame->setStyle(m_frameStyle);
        m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_frame->setWidget(widget);
}

KeyboardFocus::~KeyboardFocus()
{
    qApp->removeEventFilter(this);
}

QWidget* KeyboardFocus::framed() const
{
    return m_frame ? m_frame->widget() : nullptr;
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event)
{
    // Called for every event of the program: the type is looked at first, and only two matter.
    const QEvent::Type type = event->type();
    if (type != QEvent::InputMethod && type != QEvent::FocusIn)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_window)
        return false;
    if (type == QEvent::InputMethod) {
        m_composing = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
    } else {
        // A composition does not outlive the focus: the input method commits or drops it.
        m_composing = false;
        const bool show = byKeyboard(static_cast<QFocusEvent*>(event)->reason()) && widget != m_window;
        frame(show ? widget : nullptr);
        if (show)
            Q_EMIT reached(widget);
    }
    return false;
}

} // namespace ui
