// The keys every auxiliary window answers on the desktop: Escape and Ctrl+W close it. And the
// keys no field types: an Alt chord that named no menu, a modifier pressed alone.
#ifndef NUMBERA_APP_NB_WINDOW_SHORTCUTS_H
#define NUMBERA_APP_NB_WINDOW_SHORTCUTS_H

class QKeyEvent;
class QObject;
class QWidget;

// Once per window; the keys act while the window (or a child) has the focus. A window whose
// menu bar closes it with Ctrl+W already takes Escape alone. While a drop-down list or menu
// of the window is open, Escape closes that, not the window.
void NBAddCloseShortcuts(QWidget* window, bool ctrlW = true);

// An Alt chord that reached a field as a key, not as a menu's or a button's letter: it means
// nothing, and types nothing (AltGr, which types the keyboard's third characters, is not Alt).
bool NBIsMeaninglessAltChord(const QKeyEvent& event);
// Shift, Ctrl, Alt and their kin, which arrive as presses of their own before the key they
// modify: alone they mean nothing.
bool NBIsModifierKey(int key);
// Whether the object takes typed text: a line, a text or a number field.
bool NBIsTextField(const QObject* object);

#endif
