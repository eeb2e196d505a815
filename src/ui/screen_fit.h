#pragma once
// Sizes that fit the screen: on a small screen, or at a large scale, a window or a dialog made
// at its own size can reach past the edges, with its lower buttons out of reach.

#include <QSize>

class QWidget;

namespace ui {

// `wanted`, made no larger than the free area of the screen `on` is on, less a margin for the
// frame and title bar that a window manager adds (not known before the window is mapped).
QSize fittedToScreen(const QWidget* on, QSize wanted);
// Resizes `window` (a dialog or a window about to be shown) to fit the screen `on` is on,
// never below the least size its layout needs.
void fitToScreen(QWidget* window, const QWidget* on);

} // namespace ui
