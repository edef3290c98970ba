// The widget that has the focus in a window as the user left it. A menu opened from the
// keyboard (Alt) moves the focus to the menu bar for the moment: the commands of that menu act
// on, and are validated against, the widget that had the focus before.
#ifndef NUMBERA_APP_NB_WINDOW_FOCUS_H
#define NUMBERA_APP_NB_WINDOW_FOCUS_H

class QWidget;

// Starts following the focus (once; every window's menu bar calls it).
void NBFollowFocusAroundMenuBars();
// The window's focus widget, the one before its menu bar took the focus when that did; null
// for no window.
QWidget* NBFocusWidgetOfWindow(const QWidget* window);

#endif
