// Changes of the formatting bar undone and redone through the text's undo stack.
#include <QAbstractUndoItem>
#include <QPointer>

#include "NBLineFormattingController.h"
#include "NBLineFormattingUndoItem.h"
#include "NCLine.h"
#include "NCLineCollection.h"

namespace {

// One bar change: the changed line indexes plus each line's formatting before and after, paired by
// position and put back by restoreFormatting.
class FormattingUndoItem : public QAbstractUndoItem {
  public:
    FormattingUndoItem(NBLineFormattingController* controller, const NSIndexSet& lines,
                       std::vector<NBLineFormattingRules::LineFormatting> before,
                       std::vector<NBLineFormattingRules::LineFormatting> after)
        : m_controller(controller),
          m_lines(lines),
          m_before(std::move(before)),
          m_after(std::move(after)) {}
    void undo() override {
        if (m_controller) m_controller->restoreFormatting(m_lines, m_before);
    }
    void redo() override {
        if (m_controller) m_controller->restoreFormatting(m_lines, m_after);
    }

  private:
    // A guarded pointer that reads null once the controller is destroyed, so undo and redo then do
    // nothing.
    QPointer<NBLineFormattingController> m_controller;
    NSIndexSet m_lines;
    std::vector<NBLineFormattingRules::LineFormatting> m_before, m_after;
};

}  // namespace

// Returns a heap item with no parent; whoever receives formattingChangeEnds takes it over.
QAbstractUndoItem* makeFormattingUndoItem(
    NBLineFormattingController* controller, const NSIndexSet& lines,
    std::vector<NBLineFormattingRules::LineFormatting> before,
    std::vector<NBLineFormattingRules::LineFormatting> after) {
    return new FormattingUndoItem(controller, lines, std::move(before), std::move(after));
}

void NBLineFormattingController::restoreFormatting(
    const NSIndexSet& lines, const std::vector<NBLineFormattingRules::LineFormatting>& formatting) {
    if (!m_lineCollection) return;
    // Undo is last in, first out: the text stands as it stood after the change, and the lines
    // at these indexes are the ones it changed (or the same lines made again by an undo).
    NSIndexSet restored;
    // Starts false and turns true at the first line whose options or trigonometry mode differ from
    // what is put back; after that, comparing is skipped.
    m_changeReshapesAnswers = false;
    size_t i = 0;
    for (uint64_t index : lines.indexes()) {
        // The i-th index takes the i-th formatting. Extra indexes are ignored, and an index with
        // no line still uses up its entry.
        if (i >= formatting.size()) break;
        if (std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(index)) {
            if (!m_changeReshapesAnswers) {
                const NBLineFormattingRules::LineFormatting now =
                    NBLineFormattingRules::formattingOfLine(*line);
                const bool sameOptions = now.options && formatting[i].options
                                             ? *now.options == *formatting[i].options
                                             : now.options == formatting[i].options;
                m_changeReshapesAnswers =
                    !sameOptions || now.trigonometryMode != formatting[i].trigonometryMode;
            }
            NBLineFormattingRules::setFormattingOfLine(formatting[i], *line);
            restored.addIndex(index);
        }
        ++i;
    }
    // Only indexes that still had a line are reported.
    emit formattingWasRestored(restored);
    // setNeedsRefresh warns when nothing is represented, so it is only called when there is a bar
    // state to reread.
    if (!m_representedLines.empty()) setNeedsRefresh();
}
