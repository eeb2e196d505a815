#pragma once
// Status-bar texts that give way when the bar is narrower than its texts together (English
// texts are longer than the Chinese ones the window was laid out for, and a small screen is
// narrower than the window's design): they end with "…" instead of being cut in half. The
// label's tooltip then holds the whole text (the notice button's always does). The accessible
// text and text() stay whole.

#include <QLabel>
#include <QToolButton>

namespace ui {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool elided() const;
};

// The notice field: a flat button that dismisses the notices when clicked.
class ElidedToolButton : public QToolButton {
public:
    explicit ElidedToolButton(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ui
