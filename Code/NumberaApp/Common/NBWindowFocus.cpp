/*
 * Remembers, from the application's focus-change signal, the widget that gave up the focus to a
 * menu bar, and answers it instead of the menu bar when asked for that widget's own window.
 */
#include "NBWindowFocus.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>

namespace {

QPointer<QWidget>& focusBeforeMenuBar() {
    static QPointer<QWidget> widget;
    return widget;
}

}  // namespace

void NBFollowFocusAroundMenuBars() {
    static bool following = false;
    if (following || !qApp) return;
    following = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
        if (qobject_cast<QMenuBar*>(now) && !qobject_cast<QMenuBar*>(old))
            focusBeforeMenuBar() = old;
    });
}

QWidget* NBFocusWidgetOfWindow(const QWidget* window) {
    if (!window) return nullptr;
    QWidget* focus = window->focusWidget();
    if (qobject_cast<QMenuBar*>(focus)) {
        QWidget* before = focusBeforeMenuBar();
        // A widget of another window, or one deleted since, answers null.
        return before && before->window() == window ? before : nullptr;
    }
    return focus;
}
