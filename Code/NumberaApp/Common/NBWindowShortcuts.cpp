/*
 * Escape closes a window through an event filter on the window, and Ctrl+W through a shortcut
 * action of the window. Three small tests tell which key presses and which objects a field should
 * treat as typing.
 */
#include "NBWindowShortcuts.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

// Escape reaches the window only when no widget of it took the key for itself (an open list
// closes, an edited cell goes back to its value): then it closes the window.
class NBCloseOnEscape : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && watched == parent()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Only Escape with no modifier counts: Shift+Escape or Ctrl+Escape pass on to the
            // window untouched.
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                static_cast<QWidget*>(parent())->close();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void NBAddCloseShortcuts(QWidget* window, bool ctrlW) {
    // The named filter marks a window that is set up already: a second call adds nothing, not even
    // the Ctrl+W action a first call without it left out.
    if (!window ||
        window->findChild<QObject*>(QStringLiteral("closeOnEscape"), Qt::FindDirectChildrenOnly))
        return;
    auto* escape = new NBCloseOnEscape(window);
    escape->setObjectName(QStringLiteral("closeOnEscape"));
    window->installEventFilter(escape);
    if (!ctrlW) return;
    auto* close = new QAction(window);
    close->setObjectName(QStringLiteral("closeWindowShortcut"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // With window context the shortcut fires while the focus is anywhere in this window, and not
    // while it is in another.
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, window, [window] { window->close(); });
    window->addAction(close);
}

bool NBIsMeaninglessAltChord(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Alt with Ctrl or Meta is a real shortcut, and the text must begin with a printable
    // character: Alt+X arriving with text "x" counts, while Alt+Enter, whose text is a control
    // character, does not.
    return (modifiers & Qt::AltModifier) &&
           !(modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && !event.text().isEmpty() &&
           event.text().at(0).isPrint();
}

bool NBIsModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_Mode_switch:
            return true;
        default:
            return false;
    }
}

bool NBIsTextField(const QObject* object) {
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QTextEdit*>(object) ||
           qobject_cast<const QPlainTextEdit*>(object) ||
           qobject_cast<const QAbstractSpinBox*>(object);
}
