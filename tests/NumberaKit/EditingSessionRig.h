// The text view (a plain text, references in their stored form), the document's lines with
// their controller, and the editing session between them, wired as the document window wires
// them: the tests of edits that go through the generator and the controller together.
#ifndef NUMBERA_TESTS_KIT_EDITING_SESSION_RIG_H
#define NUMBERA_TESTS_KIT_EDITING_SESSION_RIG_H

#include <memory>
#include <string>
#include <vector>

#include "KitTestSupport.h"
#include "NCLineCollection.h"
#include "NKEditingSession.h"
#include "NKLineCollectionController.h"

struct Session : NKLineCollectionControllerDelegate, NKEditingSessionTextView {
    EditingRig rig;
    std::shared_ptr<NCLineCollection> collection;
    NKLineCollectionController controller;
    NKEditingSession editing;

    explicit Session(const std::u16string& text,
                     std::shared_ptr<NCLineCollection> lines = std::make_shared<NCLineCollection>())
        : collection(std::move(lines)) {
        rig.setText(text, {0, 0});
        for (const std::u16string& line : rig.metrics->lineStrings())
            collection->addLine(NCLine::lineWithExpressionString(line));
        controller.setDelegate(this);
        controller.setLineCollection(collection);
        editing.setMetrics(rig.metrics);
        editing.setTextView(this);
        editing.setLineCollection(collection);
        editing.setLineCollectionController(&controller);
    }

    NKLocale defaultLocale() override { return standardLocale(); }
    NCTrigonometryMode defaultTrigonometryMode() override { return NCTrigonometryModeDegrees; }
    int32_t defaultTextAlignment() override { return 0; }
    std::shared_ptr<NCResultFormattingOptions> defaultFormattingOptions() override {
        return std::make_shared<NCResultFormattingOptions>();
    }

    void replaceCharactersInRange(NSRange range, const std::u16string& replacement) override {
        rig.text.replaceCharactersInRange(range, replacement);
    }
    void setSelectedRangeOfEdit(NSRange range) override { rig.text.setSelectedRange(range); }
    std::vector<std::u16string> storedStringsOfLinesAtIndexes(const NSIndexSet& indexes) override {
        std::vector<std::u16string> texts;
        for (uint64_t index : indexes.indexes())
            texts.push_back(rig.metrics->stringForLineAtIndex(index, false).value_or(u""));
        return texts;
    }

    // One edit made with the selection the user had; the text view then reloads the lines
    // whose references the lines rewrote.
    NKEditChanges edit(NSRange selection, NSRange range, const std::u16string& replacement) {
        rig.text.setSelectedRange(selection);
        NKEditChanges changes = editing.edit(range, replacement);
        if (const std::optional<NSIndexSet> rewritten = editing.takeRewrittenLines())
            for (uint64_t index : rewritten->indexes()) reloadLine(index);
        return changes;
    }

    // An undo or redo: the text becomes `target` in one edit of the span where the two differ,
    // made over that span, as the text view reports the step it undid. The text undone to holds
    // its references as they were; the view reloads any line the lines rewrote all the same.
    NKEditChanges restore(const std::u16string& target) {
        const std::u16string now = rig.text.string();
        size_t head = 0;
        while (head < now.size() && head < target.size() && now[head] == target[head]) ++head;
        size_t tail = 0;
        while (tail < now.size() - head && tail < target.size() - head &&
               now[now.size() - 1 - tail] == target[target.size() - 1 - tail])
            ++tail;
        const NSRange range{head, now.size() - head - tail};
        rig.text.setSelectedRange(range);
        NKEditChanges changes =
            editing.edit(range, target.substr(head, target.size() - head - tail), true);
        if (const std::optional<NSIndexSet> rewritten = editing.takeRewrittenLines())
            for (uint64_t index : rewritten->indexes()) reloadLine(index);
        return changes;
    }

    // As the text view reloads it: an edit of the text reported to the session, which is told
    // that the lines hold the text written already.
    void reloadLine(uint64_t index) {
        std::shared_ptr<NCLine> line = collection->lineAtIndex(index);
        NSRange range = rig.metrics->rangeOfLineAtIndex(index, false);
        if (!line || range.location == NSNotFound) return;
        const NSRange selection = rig.text.selectedRange();
        rig.text.setSelectedRange(range);
        editing.setWritingTextsTheLinesHold(true);
        editing.edit(range, line->expressionString().value_or(u""));
        editing.setWritingTextsTheLinesHold(false);
        rig.text.setSelectedRange(selection);
    }

    std::vector<std::u16string> collectionLines() const {
        std::vector<std::u16string> lines;
        for (uint64_t i = 0; i < collection->countOfLines(); ++i)
            lines.push_back(collection->lineAtIndex(i)->expressionString().value_or(u""));
        return lines;
    }
};

#endif
