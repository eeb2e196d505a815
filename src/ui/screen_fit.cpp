/*
 * Caps a window's size at the free area of a screen, while the layout's minimum wins over the cap.
 */
#include "ui/screen_fit.h"

#include <QScreen>
#include <QWidget>

namespace ui {

QSize fittedToScreen(const QWidget* on, QSize wanted)
{
    const QScreen* where = on ? on->screen() : nullptr;
    if (!where)
        return wanted;
    const QSize room = where->availableGeometry().size() - QSize(16, 48);
    // The room counts as at least 200 by 150, even on a tiny screen.
    return wanted.boundedTo(room.expandedTo(QSize(200, 150)));
}

void fitToScreen(QWidget* window, const QWidget* on)
{
    // Qt sets WA_Resized once a size was given explicitly; before that, size() is just a default.
    const QSize wanted = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    window->resize(fittedToScreen(on, wanted).expandedTo(window->minimumSizeHint()));
}

} // namespace ui
