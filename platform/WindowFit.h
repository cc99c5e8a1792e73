#pragma once
// The window-fits-screen rule every window and dialog follows: when its size does not fit the
// available area of its screen it is shrunk to that area and centred on it, so its buttons stay
// reachable. Call keepOnScreen once when the window is built; the rule is applied at every show.

class QWidget;
class QRect;

namespace platform {

// Applies the rule now to a top-level window against `available` (a screen's available area).
void fitToArea(QWidget* window, const QRect& available);
// Applies the rule now against the window's screen.
void fitToScreen(QWidget* window);
// Applies the rule each time the window is shown.
void keepOnScreen(QWidget* window);
// Gives a top-level window the whole available area of its screen (its owner's screen first)
// and asks for the maximized state: without a window manager the state alone changes nothing.
// Call before the window is shown.
void maximizeOnScreen(QWidget* window);

}  // namespace platform
