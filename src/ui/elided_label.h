#pragma once
// A status-bar label that gives way when the bar is narrower than its texts together (English
// texts are longer than the Chinese ones the window was laid out for): it ends its text with "…"
// instead of cutting a word in half, and its tooltip then holds the whole text. The accessible
// text and text() stay whole.

#include <QLabel>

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

} // namespace ui
