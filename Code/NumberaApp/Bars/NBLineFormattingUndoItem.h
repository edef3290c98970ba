// A change of the formatting bar as an entry of the text's undo stack: its undo puts back the
// formatting the lines had, its redo the formatting the change gave them.
#ifndef NUMBERA_APP_NB_LINE_FORMATTING_UNDO_ITEM_H
#define NUMBERA_APP_NB_LINE_FORMATTING_UNDO_ITEM_H

#include <vector>

#include "NBLineFormattingRules.h"
#include "NSIndexSet.h"

class NBLineFormattingController;
class QAbstractUndoItem;

// Owned by whoever appends it to an undo stack; the controller may go first.
QAbstractUndoItem* makeFormattingUndoItem(NBLineFormattingController* controller,
                                          const NSIndexSet& lines,
                                          std::vector<NBLineFormattingRules::LineFormatting> before,
                                          std::vector<NBLineFormattingRules::LineFormatting> after);

#endif
