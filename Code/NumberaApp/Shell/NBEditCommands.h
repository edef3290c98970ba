// The Edit menu's text commands (Undo, Redo, Cut, Copy, Paste, Select All) act on the window
// the user works in: a document's text (or its answer column, for Copy), else the field or
// list that has the focus in the active window (a cell being edited in the Numbers window, a
// table of it). Where that window holds nothing the command can act on, it is disabled.
#ifndef NUMBERA_APP_NB_EDIT_COMMANDS_H
#define NUMBERA_APP_NB_EDIT_COMMANDS_H

#include <QString>

class NBDocumentWindow;
class QUndoGroup;

namespace NBEditCommands {

// "undo:", "redo:", "cut:", "copy:", "paste:", "selectAll:".
bool isEditCommand(const QString& command);
// The document window that is the active window (or holds it), else null.
NBDocumentWindow* activeDocumentWindow();
// The panels' undo stacks act in their own windows; the group may be null. With no window of
// the application active (no menu can be open then; a command comes from the program itself)
// the commands act on `inactiveDocument`, which may be null.
bool validate(const QString& command, QUndoGroup* undoGroup, NBDocumentWindow* inactiveDocument);
void perform(const QString& command, QUndoGroup* undoGroup, NBDocumentWindow* inactiveDocument);

}  // namespace NBEditCommands

#endif
