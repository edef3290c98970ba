// The keys every auxiliary window answers on the desktop: Escape and Ctrl+W close it.
#ifndef NUMBERA_APP_NB_WINDOW_SHORTCUTS_H
#define NUMBERA_APP_NB_WINDOW_SHORTCUTS_H

class QWidget;

// Once per window; the keys act while the window (or a child) has the focus. A window whose
// menu bar closes it with Ctrl+W already takes Escape alone. While a drop-down list or menu
// of the window is open, Escape closes that, not the window.
void NBAddCloseShortcuts(QWidget* window, bool ctrlW = true);

#endif
