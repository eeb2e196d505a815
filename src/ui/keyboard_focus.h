#pragma once
// What the keyboard needs beyond the widgets' own handling: whether an input method is in the
// middle of a composition (its Esc cancels the composition, never the chip's speech), and a
// frame that can be seen around the control that Tab (or a mnemonic) has brought the focus to.

#include <QObject>
#include <QPointer>

class QFocusFrame;
class QProxyStyle;
class QWidget;

namespace ui {

class KeyboardFocus : public QObject {
    Q_OBJECT
public:
    // Watches the widgets of `window` (through an application event filter).
    explicit KeyboardFocus(QWidget* window);
    ~KeyboardFocus() override;

    // An input method shows a composition (preedit text) in one of the window's widgets.
    bool composing() const { return m_composing; }
    // The control the frame is drawn around, or null.
    QWidget* framed() const;

Q_SIGNALS:
    // The keyboard brought the focus to `widget` (Tab, a shortcut such as Ctrl+F, a mnemonic).
    void reached(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void frame(QWidget* widget); // the frame around widget, or none

    QWidget* m_window;
    QFocusFrame* m_frame = nullptr;
    QProxyStyle* m_frameStyle = nullptr;
    bool m_composing = false;
};

} // namespace ui
