/*
 * Decides whether an Edit menu command is enabled and carries it out, by first resolving one
 * target. That target is the document window that is or holds the active window; with no active
 * window, the caller's inactive document; otherwise the active window's focus widget, cast to a
 * line edit, rich text edit, plain text edit or item view. validate and perform resolve the target
 * the same way, and perform calls validate first, so a command that is disabled does nothing. In a
 * document, Undo, Redo and Cut go through the text view controller, while Copy, Paste and Select
 * All act on the text view itself.
 */
#include "NBEditCommands.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QUndoGroup>
#include <QUndoStack>

#include "NBAnswerColumnView.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBWindowFocus.h"

namespace {

// Either text or HTML on the clipboard counts as something to paste; with no mime data at all the
// answer is false.
bool clipboardHasText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && (data->hasText() || data->hasHtml());
}

// The panel's undo stack of the active window (the Numbers window's), else null.
QUndoStack* activeWindowUndoStack(QUndoGroup* group) {
    // The active stack only counts when its parent is the active window, so a panel's stack in a
    // background window never serves Undo or Redo elsewhere; a null group gives null.
    QUndoStack* stack = group ? group->activeStack() : nullptr;
    return stack && QApplication::activeWindow() == stack->parent() ? stack : nullptr;
}

// What a command acts on outside a document's text: the focus widget of the active window.
QWidget* focusedWidget() { return NBFocusWidgetOfWindow(QApplication::activeWindow()); }

// Qt allows no class to derive from two of these widget classes, so at most one of the four widget
// pointers is set. With a document set they all stay null; all five null means nothing to act on.
struct Target {
    NBDocumentWindow* document = nullptr;
    QLineEdit* line = nullptr;
    QTextEdit* text = nullptr;
    QPlainTextEdit* plain = nullptr;
    QAbstractItemView* list = nullptr;
};

// The order of checks matters: an active document window wins; with no active window at all, the
// caller's document (possibly null) is used; only otherwise is the focus widget classified.
Target target(NBDocumentWindow* inactiveDocument) {
    Target found;
    if ((found.document = NBEditCommands::activeDocumentWindow())) return found;
    if (!QApplication::activeWindow()) {
        found.document = inactiveDocument;
        return found;
    }
    QWidget* focus = focusedWidget();
    if (!focus) return found;
    found.line = qobject_cast<QLineEdit*>(focus);
    found.text = qobject_cast<QTextEdit*>(focus);
    found.plain = qobject_cast<QPlainTextEdit*>(focus);
    found.list = qobject_cast<QAbstractItemView*>(focus);
    return found;
}

}  // namespace

// Matching is exact and case-sensitive, so a name such as "Undo:" or "undo" is not an edit
// command.
bool NBEditCommands::isEditCommand(const QString& command) {
    static const QStringList commands = {"undo:", "redo:", "cut:", "copy:", "paste:", "selectAll:"};
    return commands.contains(command);
}

// Walking up parentWidget lets a dialog whose parent is a document window still resolve to that
// document.
NBDocumentWindow* NBEditCommands::activeDocumentWindow() {
    for (QWidget* window = QApplication::activeWindow(); window; window = window->parentWidget())
        if (auto* document = qobject_cast<NBDocumentWindow*>(window)) return document;
    return nullptr;
}

bool NBEditCommands::validate(const QString& command, QUndoGroup* undoGroup,
                              NBDocumentWindow* inactiveDocument) {
    // In a document, Copy is also enabled with no selection when the focused answer column
    // copiesAnswers(); any name other than the six commands gives false.
    const Target on = target(inactiveDocument);
    if (on.document) {
        NBTextView* text = on.document->textView();
        const bool selected = text->textCursor().hasSelection();
        if (command == QLatin1String("undo:")) return text->document()->isUndoAvailable();
        if (command == QLatin1String("redo:")) return text->document()->isRedoAvailable();
        if (command == QLatin1String("cut:")) return selected && !text->isReadOnly();
        if (command == QLatin1String("copy:")) {
            auto* column = qobject_cast<NBAnswerColumnView*>(focusedWidget());
            return selected || (column && column->copiesAnswers());
        }
        if (command == QLatin1String("paste:")) return text->canPaste();
        return command == QLatin1String("selectAll:");
    }
    // Outside a document, Undo and Redo use an editable line edit's own history. A read-only line
    // edit, or any other focus, falls back to the active window's panel stack; the rich and plain
    // text edits' own histories are not consulted.
    if (command == QLatin1String("undo:") || command == QLatin1String("redo:")) {
        const bool undo = command == QLatin1String("undo:");
        if (on.line && !on.line->isReadOnly())
            return undo ? on.line->isUndoAvailable() : on.line->isRedoAvailable();
        if (QUndoStack* stack = activeWindowUndoStack(undoGroup))
            return undo ? stack->canUndo() : stack->canRedo();
        return false;
    }
    if (on.line) {
        const bool editable = !on.line->isReadOnly();
        if (command == QLatin1String("cut:")) return editable && on.line->hasSelectedText();
        if (command == QLatin1String("copy:")) return on.line->hasSelectedText();
        if (command == QLatin1String("paste:")) return editable && clipboardHasText();
        return command == QLatin1String("selectAll:");
    }
    if (on.text || on.plain) {
        const bool selected =
            on.text ? on.text->textCursor().hasSelection() : on.plain->textCursor().hasSelection();
        const bool editable = on.text ? !on.text->isReadOnly() : !on.plain->isReadOnly();
        if (command == QLatin1String("cut:")) return editable && selected;
        if (command == QLatin1String("copy:")) return selected;
        if (command == QLatin1String("paste:"))
            return on.text ? on.text->canPaste() : on.plain->canPaste();
        return command == QLatin1String("selectAll:");
    }
    // A list only takes Select All, and only when its selection mode lets more than one item be
    // selected.
    if (on.list)
        return command == QLatin1String("selectAll:") &&
               (on.list->selectionMode() == QAbstractItemView::ExtendedSelection ||
                on.list->selectionMode() == QAbstractItemView::MultiSelection);
    return false;
}

void NBEditCommands::perform(const QString& command, QUndoGroup* undoGroup,
                             NBDocumentWindow* inactiveDocument) {
    // Validating again keeps perform from acting on a disabled command, for example a paste into a
    // read-only field requested by the program rather than the menu.
    if (!validate(command, undoGroup, inactiveDocument)) return;
    // Nothing has changed since validate, so this resolves to the same target it checked.
    const Target on = target(inactiveDocument);
    if (on.document) {
        NBTextViewController& controller = on.document->document().textViewController();
        NBTextView* text = on.document->textView();
        if (command == QLatin1String("undo:"))
            controller.undo();
        else if (command == QLatin1String("redo:"))
            controller.redo();
        else if (command == QLatin1String("cut:"))
            controller.cut();
        else if (command == QLatin1String("copy:")) {
            // When the column copies answers, it takes precedence over a text selection, matching
            // the test in validate.
            auto* column = qobject_cast<NBAnswerColumnView*>(focusedWidget());
            if (column && column->copiesAnswers())
                column->copy();
            else
                text->copy();
        } else if (command == QLatin1String("paste:"))
            text->paste();
        else if (command == QLatin1String("selectAll:"))
            text->selectAll();
        return;
    }
    if (command == QLatin1String("undo:") || command == QLatin1String("redo:")) {
        const bool undo = command == QLatin1String("undo:");
        // Same choice as in validate: an editable line edit first, else the panel stack of the
        // active window, else nothing.
        if (on.line && !on.line->isReadOnly()) {
            undo ? on.line->undo() : on.line->redo();
        } else if (QUndoStack* stack = activeWindowUndoStack(undoGroup)) {
            undo ? stack->undo() : stack->redo();
        }
        return;
    }
    // Only the command matching the target's kind is applied; names outside the six were already
    // rejected by validate.
    if (on.line) {
        if (command == QLatin1String("cut:")) on.line->cut();
        if (command == QLatin1String("copy:")) on.line->copy();
        if (command == QLatin1String("paste:")) on.line->paste();
        if (command == QLatin1String("selectAll:")) on.line->selectAll();
    } else if (on.text) {
        if (command == QLatin1String("cut:")) on.text->cut();
        if (command == QLatin1String("copy:")) on.text->copy();
        if (command == QLatin1String("paste:")) on.text->paste();
        if (command == QLatin1String("selectAll:")) on.text->selectAll();
    } else if (on.plain) {
        if (command == QLatin1String("cut:")) on.plain->cut();
        if (command == QLatin1String("copy:")) on.plain->copy();
        if (command == QLatin1String("paste:")) on.plain->paste();
        if (command == QLatin1String("selectAll:")) on.plain->selectAll();
    } else if (on.list && command == QLatin1String("selectAll:")) {
        on.list->selectAll();
    }
}
