// The typing aids of the calculation text: spaces around typed operators (a space typed right
// after them is swallowed), closing brackets and quotation marks that wrap a selection, a
// reference to the line above in front of an operator that starts a new line, smart
// Backspace, the default operator, subtotal lines, the matching-brace flash and keystroke
// replacements. The kit's smart-editing helper decides; this applies its answers.
#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "Diagnostics.h"
#include "MainQueue.h"
#include "NBMathKey.h"
#include "NBMathKeyFieldEditor.h"
#include "NBSyntaxHighlighter.h"
#include "NBTextViewController.h"
#include "NBTextViewMetrics.h"
#include "NBWindowShortcuts.h"
#include "NCExpression.h"
#include "NCExpressionParser.h"
#include "NCExpressionScanner.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NKLineCollectionSyntaxFormatter.h"
#include "NKSmartEditingHelper.h"
#include "NSLocalizedString.h"
#include "QtSettings.h"
#include "Settings.h"

namespace {

bool setting(const char* key) {
    std::shared_ptr<Settings> settings = Settings::standard();
    return settings && settings->boolForKey(key);
}

constexpr NSTimeInterval kSmartSpaceExpiry = 0.5;

}  // namespace

// Clears any pending post-macro actions, then copies the four user settings into the shared
// smart-editing helper and fixes the helper's other options. When the standard settings are
// QtSettings, an observer on each of those four keys copies a changed value into the helper at
// once; otherwise the helper keeps the values read here until this runs again.
void NBTextViewController::setupMacros() {
    m_postMacroActions.clear();
    NKSmartEditingHelper& helper = NKSmartEditingHelper::sharedHelper();
    helper.useSmartSpaces = setting("NBAddSpacesAroundOperators");
    helper.insertClosingBracket = setting("NBAddClosingBracket");
    helper.deleteSpacesWhenNecessary = setting("NBDeleteExcessSpaces");
    helper.insertClosingQuotationCharacter = setting("NBAddClosingQuotationMarks");
    helper.deleteEntireMultiCharacterTokens = false;
    helper.insertClosingQuotationCharacter = true;
    helper.whiteSpaceDeleteMode = 0;
    auto* settings = dynamic_cast<QtSettings*>(Settings::standard().get());
    if (!settings) return;
    settings->observe(QStringLiteral("NBAddClosingBracket"), this, [] {
        NKSmartEditingHelper::sharedHelper().insertClosingBracket = setting("NBAddClosingBracket");
    });
    settings->observe(QStringLiteral("NBAddClosingQuotationMarks"), this, [] {
        NKSmartEditingHelper::sharedHelper().insertClosingQuotationCharacter =
            setting("NBAddClosingQuotationMarks");
    });
    settings->observe(QStringLiteral("NBAddSpacesAroundOperators"), this, [] {
        NKSmartEditingHelper::sharedHelper().useSmartSpaces = setting("NBAddSpacesAroundOperators");
    });
    settings->observe(QStringLiteral("NBDeleteExcessSpaces"), this, [] {
        NKSmartEditingHelper::sharedHelper().deleteSpacesWhenNecessary =
            setting("NBDeleteExcessSpaces");
    });
}

// Returns the selection relative to the start of the line holding its start, with its end clamped
// to that line's last character so the line separator and later lines never count. Example: a line
// at position 10 with five characters (length 6) and a selection from 12 to 20 gives start 2, end
// min(20, 15) = 15, so {2, 3}.
NSRange NBTextViewController::selectionLocalToCurrentLine() const {
    const QTextCursor cursor = m_textView->textCursor();
    const QTextBlock block = m_textView->document()->findBlock(cursor.selectionStart());
    const int start = cursor.selectionStart() - block.position();
    const int end = std::min(cursor.selectionEnd(), block.position() + block.length() - 1);
    return {static_cast<uint64_t>(start),
            static_cast<uint64_t>(std::max(0, end - cursor.selectionStart()))};
}

std::shared_ptr<NCExpression> NBTextViewController::currentLineExpression() const {
    const QTextBlock block = m_textView->textCursor().block();
    // The line as the text holds it now, tokens as references.
    return NCExpression::expressionWithString(NBStoredTextOfBlock(block));
}

// Keystroke replacements apply only while NBMathKeyEnabled is on; otherwise every key goes through
// unchanged.
std::optional<std::u16string> NBTextViewController::stringForEvent(const QKeyEvent& event) const {
    if (!setting("NBMathKeyEnabled")) return std::nullopt;
    return NBMathKeyController::sharedInstance().stringForEvent(NBKeyEventFromKeyEvent(event));
}

namespace {

// Whether the key would change the text: typed characters, line breaks, deletions, cut,
// paste, undo and redo. Moving the caret, selecting and copying change nothing.
bool keyChangesText(const QKeyEvent& event) {
    // The standard edit sequences are tested first, because cut, paste, undo and redo carry
    // Control or Meta and the modifier test below would otherwise refuse them.
    for (const QKeySequence::StandardKey edit :
         {QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo,
          QKeySequence::Delete, QKeySequence::Backspace, QKeySequence::DeleteStartOfWord,
          QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine,
          QKeySequence::DeleteCompleteLine, QKeySequence::InsertParagraphSeparator,
          QKeySequence::InsertLineSeparator})
        if (event.matches(edit)) return true;
    // Any other Control or Meta combination is a command, not typing.
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    switch (event.key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            return true;
        default:
            break;
    }
    const QString text = event.text();
    // Plain typing counts only when the key yields a printable first character; keys with no text,
    // such as arrows and function keys, change nothing.
    return !text.isEmpty() && text.at(0).isPrint();
}

}  // namespace

bool NBTextViewController::textViewClaimsShortcut(const QKeyEvent& event) {
    // While the answers are jumped the edits of the menus' shortcuts (paste, cut, undo) come to
    // the view too, which refuses them.
    if (m_answersAreJumped && keyChangesText(event)) return true;
    // Claiming a key keeps it from the menus' shortcuts so it reaches textViewKeyPress; a key with
    // a replacement string is claimed for that reason.
    return stringForEvent(event).has_value();
}

// Handles a key before the view does: true means the key was consumed here, false lets the view
// apply its default. The checks run in a fixed order (jumped answers, undo and modifiers, Escape,
// completion, Return, line joins, smart Backspace, replacements, then typed text), and each one
// that takes the key returns, so an earlier check always wins.
bool NBTextViewController::textViewKeyPress(QKeyEvent& event) {
    if (!m_textView) return false;
    if (m_answersAreJumped) {
        // The answers shown in place of the text take no edit: a key that would change the
        // text brings the text back, and is refused with a beep.
        if (NBIsModifierKey(event.key()) ||
            (!keyChangesText(event) && !stringForEvent(event).has_value()))
            return false;
        jumpAnswers();
        QApplication::beep();
        return true;
    }
    if (event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo)) return false;
    if (NBIsModifierKey(event.key())) return false;
    // Escape closes what floats over the text before it completes a word: the token's editor
    // (open while the keys came back to the text), then the document's answer palette.
    if (event.key() == Qt::Key_Escape && !(event.modifiers() & ~Qt::KeypadModifier)) {
        if (m_tokenEditorController->editorIsVisible()) {
            m_tokenEditorController->save();
            return true;
        }
        if (m_delegate && m_delegate->tvcCloseFloatingWindow(this)) return true;
    }
    // Completion is checked before anything records the key as the last one typed.
    if (isCompletionKey(event)) {
        complete();
        return true;
    }
    // The newline flag is read and cleared before the key is handled, so it survives only until
    // the next key; it is restored further down just for a printable key, which lets
    // macroForString see that the key directly follows a Return.
    const bool afterNewline = m_lastKeyWasNewline;
    const int key = event.key();
    m_lastKeyWasNewline = false;
    // Records whether this was a bare Right arrow, for whatever reads m_lastKeyWasMoveRight after
    // this key.
    m_lastKeyWasMoveRight = key == Qt::Key_Right && !(event.modifiers() & ~Qt::KeypadModifier);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        removeHighlighting();
        const NSRange selection = m_textView->selectedRange();
        // Return with exactly one text attachment selected opens that attachment's editor instead
        // of breaking the line.
        if (selection.length == 1 && textAttachmentAt(static_cast<int>(selection.location))) {
            showEditorForTextAttachment(static_cast<int>(selection.location));
            return true;
        }
        m_lastKeyWasNewline = true;
        // With Control, Alt or Meta held the break lands at the caret, inside any closers the aids
        // inserted.
        if (!(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            stepOverInsertedClosersBeforeLineBreak();
        // Returning false lets the view insert the line break itself.
        return false;
    }
    // Backspace at a line's start or Delete at its end joins the lines here before smart Backspace
    // is consulted.
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) &&
        !(event.modifiers() & ~Qt::KeypadModifier) && joinLines(key == Qt::Key_Backspace))
        return true;
    if (key == Qt::Key_Backspace && !(event.modifiers() & ~Qt::KeypadModifier)) {
        removeHighlighting();
        return smartDelete();
    }
    if (std::optional<std::u16string> replacement = stringForEvent(event)) {
        // A replacement string goes through the macros like typed text, so it still gets spaces or
        // a closer; only when no macro takes it is it inserted as is.
        if (!insertTypedString(*replacement)) insertText(QString::fromStdU16String(*replacement));
        return true;
    }
    const QString text = event.text();
    // Empty, unprintable or Control/Meta text is left to the view.
    if (text.isEmpty() || !text.at(0).isPrint() ||
        (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    m_lastKeyWasNewline = afterNewline;
    std::u16string typed = text.toStdU16String();
    // In superscript mode the typed text goes in raised as soon as any character of it has a
    // raised form; otherwise it falls through to the normal aids.
    if (m_superscriptMode && raiseTypedText(typed)) {
        // Raised characters are text of their own: none of the aids applies to them.
        m_lastKeyWasNewline = false;
        insertText(QString::fromStdU16String(typed));
        return true;
    }
    // Typing the closer the aids put after the caret moves over it instead of doubling it.
    if (stepOverInsertedClosingCharacter(typed)) {
        m_lastKeyWasNewline = false;
        return true;
    }
    // The flag is cleared whether or not a macro took the text, so only the first key after a
    // Return can start a line reference.
    const bool taken = insertTypedString(typed);
    m_lastKeyWasNewline = false;
    if (taken) insertTextFinished(typed);
    return taken;
}

// Replaces in place each character found in plain by the character at the same index in raised,
// leaving others as they are, and reports whether any changed. The two tables must keep the same
// length, thirteen each; the last two entries of plain both map to the same raised character.
bool NBTextViewController::raiseTypedText(std::u16string& typed) {
    static const std::u16string plain = u"0123456789+-\u2212";
    static const std::u16string raised =
        u"\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077\u2078\u2079\u207A\u207B\u207B";
    bool changed = false;
    for (char16_t& c : typed) {
        const size_t at = plain.find(c);
        if (at == std::u16string::npos) continue;
        c = raised[at];
        changed = true;
    }
    return changed;
}

void NBTextViewController::insertTextFinished(const std::u16string& typed) {
    // An operator ends what came before it: a line number typed there becomes a token now.
    if (!m_textView || m_answersAreJumped || !NCExpressionScanner::isOperator(typed)) return;
    if (m_textView->textCursor().hasSelection()) return;
    tokenizeLinesWithTextualLineReferences(
        NSIndexSet(static_cast<uint64_t>(m_textView->textCursor().blockNumber())), true);
}

// Drops each remembered closer that is no longer trustworthy, so only closers still sitting on the
// caret's line before its separator, holding the character they were created with, can be stepped
// over. A QTextCursor follows edits, so a recorded position stays right while text before it
// changes.
void NBTextViewController::forgetStaleInsertedClosers() {
    const QTextBlock block = m_textView->textCursor().block();
    // Closers on lines the caret left, or whose character is gone, are the user's text now.
    std::erase_if(m_insertedClosers, [&](const InsertedCloser& closer) {
        return closer.cursor.isNull() || closer.cursor.block() != block ||
               closer.cursor.position() >= block.position() + block.length() - 1 ||
               m_textView->document()->characterAt(closer.cursor.position()) != closer.character;
    });
}

// With no selection, moves the caret one character forward when a remembered closer sits right at
// the caret, and forgets that closer. With a typed character, the caret's next character must also
// equal it; with nullopt any remembered closer at the caret qualifies.
bool NBTextViewController::stepOverInsertedCloserAtCaret(std::optional<QChar> typed) {
    const QTextCursor caret = m_textView->textCursor();
    if (caret.hasSelection()) return false;
    const QChar next = m_textView->document()->characterAt(caret.position());
    if (typed && next != *typed) return false;
    const auto closer = std::find_if(m_insertedClosers.begin(), m_insertedClosers.end(),
                                     [&](const InsertedCloser& candidate) {
                                         return candidate.cursor.position() == caret.position();
                                     });
    if (closer == m_insertedClosers.end()) return false;
    m_insertedClosers.erase(closer);
    QTextCursor moved = caret;
    moved.movePosition(QTextCursor::NextCharacter);
    m_textView->setTextCursor(moved);
    return true;
}

bool NBTextViewController::stepOverInsertedClosingCharacter(const std::u16string& typed) {
    forgetStaleInsertedClosers();
    // Only a single typed character can match a closer; pasted or multi-character strings are
    // inserted normally.
    if (typed.size() != 1) return false;
    return stepOverInsertedCloserAtCaret(QChar(typed.front()));
}

void NBTextViewController::stepOverInsertedClosersBeforeLineBreak() {
    // A pair the aids completed stays whole on the line Return ends: the break goes after the
    // closing marks they put right after the caret, so that what follows on the next line is
    // no longer inside the quotation or the brackets.
    forgetStaleInsertedClosers();
    // Steps over every consecutive remembered closer, so with the caret in (("|")) Return lands
    // after all three closers.
    while (stepOverInsertedCloserAtCaret(std::nullopt)) {
    }
}

// Returns true when the typed string was consumed, either swallowed by a pending post-macro action
// or replaced by a macro; false leaves the insertion to the caller.
bool NBTextViewController::insertTypedString(const std::u16string& typed) {
    if (!m_textView || !m_lineCollection) return false;
    // An injected clock, when set, decides expiry; otherwise the main queue's time does.
    const NSTimeInterval now = m_clock ? m_clock->now() : MainQueue::shared()->now();
    bool prevented = false;
    // Every pending action is visited: expired ones are dropped, one whose trigger equals the
    // typed string and that prevents input swallows it, and a non-repeating one is consumed by
    // this keystroke whether it matched or not.
    for (auto it = m_postMacroActions.begin(); it != m_postMacroActions.end();) {
        if (it->expiryDate <= now) {
            it = m_postMacroActions.erase(it);
            continue;
        }
        if (it->trigger == typed && it->preventsInput) prevented = true;
        if (it->smartTextAction == 1) {
            Diagnostics::error("Flashing character to the left");
            const int at = m_textView->textCursor().position();
            if (at > 0) {
                m_flashedBrace = NSRange{static_cast<uint64_t>(at - 1), 1};
                updateExtraSelections();
            }
        }
        if (!it->repeats)
            it = m_postMacroActions.erase(it);
        else
            ++it;
    }
    // A swallowed string takes no further aids, so the space after an auto-spaced operator is not
    // doubled.
    if (prevented) return true;
    std::optional<NBMacro> macro = macroForString(typed);
    if (!macro) return false;
    // The macro's post action is queued before its setting is checked, so it is queued even when
    // the setting turns the macro off.
    if (macro->postMacroAction) m_postMacroActions.push_back(*macro->postMacroAction);
    if (!macro->defaultsKey.empty() && !setting(macro->defaultsKey.c_str())) return false;
    applyMacro(*macro);
    return true;
}

// Replaces the selection with the macro's tokenized text, then places the caret by
// rangeChangeStyle: 1 selects the second-to-last character, 2 puts the caret before the last
// character, anything else puts it after the new text. Example: typing ( gives "()" of length 2
// with style 2, so the caret lands at start + 1, between the pair.
void NBTextViewController::applyMacro(const NBMacro& macro) {
    const QTextCursor selection = m_textView->textCursor();
    const int start = selection.selectionStart();
    // Length counts the displayed characters of the new text, the same units as document
    // positions.
    const int length = static_cast<int>(macro.newTextValue.displayString().size());
    replaceRangeWithTokenizedString(start, selection.selectionEnd(), macro.newTextValue);
    // Only a closer that ends up right after the caret is remembered, so typing it again steps
    // over it.
    if (macro.insertsClosingCharacter && length >= 2 && macro.rangeChangeStyle == 2) {
        // The closer the aid put after the caret is stepped over when the user types it.
        QTextCursor closer(m_textView->document());
        closer.setPosition(start + length - 1);
        m_insertedClosers.push_back(
            {closer, m_textView->document()->characterAt(start + length - 1)});
    }
    QTextCursor cursor = m_textView->textCursor();
    if (macro.rangeChangeStyle == 1 && length >= 2) {
        cursor.setPosition(start + length - 2);
        cursor.setPosition(start + length - 1, QTextCursor::KeepAnchor);
    } else if (macro.rangeChangeStyle == 2 && length >= 1) {
        cursor.setPosition(start + length - 1);
    } else {
        cursor.setPosition(start + length);
    }
    m_textView->setTextCursor(cursor);
    m_textView->ensureCursorVisible();
}

namespace {

// The smart-spaces macro of an operator typed into an expression at a selection.
std::optional<NBMacro> smartSpacesMacro(const std::u16string& typed,
                                        const std::shared_ptr<NCExpression>& expression,
                                        NSRange selection, NSTimeInterval now) {
    // The helper returns the operator with whatever spaces belong around it at that point of the
    // line.
    const std::u16string spaced =
        NKSmartEditingHelper::sharedHelper().stringWithSpacesForInsertedOperator(typed, expression,
                                                                                 selection);
    NBMacro macro;
    macro.newTextValue.pieces.push_back({spaced, std::nullopt});
    macro.defaultsKey = "NBAddSpacesAroundOperators";
    // Only when spaces were added and the text ends in a space does a post action get queued,
    // holding the space string and expiring kSmartSpaceExpiry (half a second) after now.
    if (spaced != typed && spaced.size() >= 2 && spaced.back() == u' ')
        macro.postMacroAction = NBPostMacroAction{u" ", true, 0, false, now + kSmartSpaceExpiry};
    return macro;
}

}  // namespace

// Chooses the aid for a typed string, in this order: a closing bracket or quotation mark, then a
// reference to the answer above for an operator that starts a line, then spaces around an
// operator. Strings that are neither bracket, quote, assignment, operator nor ^ get no macro.
std::optional<NBMacro> NBTextViewController::macroForString(const std::u16string& typed) {
    if (typed.empty() || !m_textView) return std::nullopt;
    const NSTimeInterval now = m_clock ? m_clock->now() : MainQueue::shared()->now();
    NKSmartEditingHelper& helper = NKSmartEditingHelper::sharedHelper();
    std::shared_ptr<NCExpressionToken> first = helper.expressionParser().tokenInString(typed, 0);
    // Zero type and subtype stand for a string the parser finds no token in.
    const NCExpressionTokenType type = first ? first->type() : 0;
    const NCExpressionTokenSubType subType = first ? first->subType() : 0;
    const bool spaces = setting("NBAddSpacesAroundOperators");
    QTextCursor cursor = m_textView->textCursor();
    const QTextBlock block = m_textView->document()->findBlock(cursor.selectionStart());
    // The selection counts as one line only when its start and end fall in the same block.
    const bool oneLine = block == m_textView->document()->findBlock(cursor.selectionEnd());
    const bool quote = typed == u"\"";

    if ((subType == NCExpressionTokenSubTypeLeftBracket && setting("NBAddClosingBracket")) ||
        (quote && setting("NBAddClosingQuotationMarks"))) {
        std::shared_ptr<NCExpression> expression;
        NSRange selection;
        if (oneLine) {
            expression = currentLineExpression();
            selection = selectionLocalToCurrentLine();
        } else {
            // Across lines the helper sees the line up to the selection.
            QTextCursor before(block);
            before.setPosition(cursor.selectionStart(), QTextCursor::KeepAnchor);
            expression = NCExpression::expressionWithString(NBDetokenizedText(
                m_textView->document(), block.position(), cursor.selectionStart(), 0, nullptr));
            selection = {static_cast<uint64_t>(cursor.selectionStart() - block.position()), 0};
        }
        uint64_t location = 0;
        int64_t offset = 0;
        std::optional<std::u16string> closing =
            helper.closingCharacterForString(typed, expression, selection, &location, &offset);
        // No closing character, or an empty one, means the helper wants no pair here.
        if (!closing || closing->empty()) return std::nullopt;
        NBMacro macro;
        macro.newTextValue.pieces.push_back({typed, std::nullopt});
        if (oneLine && cursor.hasSelection()) {
            // The selection is wrapped, its tokens kept.
            std::u16string selected = NBDetokenizedText(
                m_textView->document(), cursor.selectionStart(), cursor.selectionEnd(), 0, nullptr);
            std::u16string after = *closing;
            if (quote) {
                // For a quotation, the first line break inside the selection moves after the
                // closing mark, so the quotation closes on the line it opened.
                const size_t lineBreak = selected.find(u'\n');
                if (lineBreak != std::u16string::npos) {
                    selected.erase(lineBreak, 1);
                    after += u"\n";
                }
            }
            // The selected text is detokenized and retokenized, so line references and other
            // tokens inside the wrapped selection survive as tokens.
            for (auto& piece :
                 NBTextAttachmentController::tokenizedStringFromExpressionString(selected).pieces)
                macro.newTextValue.pieces.push_back(std::move(piece));
            macro.newTextValue.pieces.push_back({after, std::nullopt});
        } else {
            macro.newTextValue.pieces.push_back({*closing, std::nullopt});
        }
        // An offset of -1 from the helper means the caret goes before the closer; any other offset
        // puts it after the inserted text.
        macro.rangeChangeStyle = offset == -1 ? 2 : 0;
        // A wrapped selection leaves no closer to step over; a bare pair does.
        macro.insertsClosingCharacter = !(oneLine && cursor.hasSelection());
        return macro;
    }
    // "^" alone scans as a word (the power is read from the numbers around it), yet whoever
    // types it at the start of a line means the power of the answer above.
    const bool power = typed == u"^";
    if (type != NCExpressionTokenTypeAssignment && type != NCExpressionTokenTypeOperator && !power)
        return std::nullopt;

    // The reference is added only right after Return, at the start of a line below the first, with
    // no selection and with the NBAddTokenToNewLine setting on; the string checked on this line is
    // left to type normally.
    if (setting("NBAddTokenToNewLine") && m_lastKeyWasNewline && !cursor.hasSelection() &&
        block.blockNumber() > 0 && cursor.position() == block.position() && typed != u"\u2013" &&
        m_lineCollection) {
        const uint64_t current = static_cast<uint64_t>(block.blockNumber());
        // A caret line beyond the collection finds no line above, and then no reference is made.
        std::shared_ptr<NCLine> above = current - 1 < m_lineCollection->countOfLines()
                                            ? m_lineCollection->lineAtIndex(current - 1)
                                            : nullptr;
        // The answer shown above decides: typing does not wait for a pending evaluation.
        const std::shared_ptr<NCResult> answer = above ? above->shownResult() : nullptr;
        // Only an answer that is a value is referenced; errors or other result kinds leave the
        // operator as typed.
        if (answer && answer->resultType() == NCResultTypeValue) {
            // An operator that starts a line works on the answer above.
            const std::u16string token = NCExpression::relativeLineReferenceTokenWithOffset(-1);
            NBMacro macro;
            macro.newTextValue =
                NBTextAttachmentController::tokenizedStringFromExpressionString(token);
            std::u16string operatorText = typed;
            if (spaces) {
                std::optional<NBMacro> spaced =
                    smartSpacesMacro(typed, NCExpression::expressionWithString(token), {1, 0}, now);
                operatorText = spaced->newTextValue.pieces.front().text;
                macro.postMacroAction = spaced->postMacroAction;
                macro.defaultsKey = spaced->defaultsKey;
            }
            macro.newTextValue.pieces.push_back({operatorText, std::nullopt});
            return macro;
        }
    }
    // ^ never gets spaces of its own; only the line-start branch above handles it.
    if (!spaces || power) return std::nullopt;
    return smartSpacesMacro(typed, currentLineExpression(), selectionLocalToCurrentLine(), now);
}

// Joins the caret's line with the one before it (backward) or after it, when the caret sits at
// that line's start or end. Nothing happens with a selection, at the document's very start for
// backward or its very end for forward.
bool NBTextViewController::joinLines(bool backward) {
    QTextCursor cursor = m_textView->textCursor();
    if (cursor.hasSelection() || (backward ? !cursor.atBlockStart() || cursor.atStart()
                                           : !cursor.atBlockEnd() || cursor.atEnd()))
        return false;
    if (backward) removeHighlighting();
    // The references the lines rewrite after the join follow as part of its step to undo,
    // and Qt joins an edit to a step only when that step was made as a block: a Return is,
    // a character deleted alone is not, and undoing the join would leave it standing.
    cursor.beginEditBlock();
    if (backward)
        cursor.deletePreviousChar();
    else
        cursor.deleteChar();
    cursor.endEditBlock();
    m_textView->setTextCursor(cursor);
    return true;
}

// Smart Backspace: the helper picks the range to delete from the parsed caret line, such as an
// operator with its spaces or an empty bracket pair. It works only when spacing with excess-space
// deletion is on, or closing brackets are; returning false leaves the plain Backspace to the view.
bool NBTextViewController::smartDelete() {
    if (!m_textView) return false;
    if (!((setting("NBAddSpacesAroundOperators") && setting("NBDeleteExcessSpaces")) ||
          setting("NBAddClosingBracket")))
        return false;
    const QTextCursor cursor = m_textView->textCursor();
    if (cursor.hasSelection()) return false;
    const QTextBlock block = cursor.block();
    const uint64_t length = static_cast<uint64_t>(block.length() - 1);
    // An empty line has nothing to parse.
    if (length == 0) return false;
    const NSRange selection = selectionLocalToCurrentLine();
    std::shared_ptr<NCExpression> expression = currentLineExpression();
    NCExpressionParser parser;
    // High-level locations make the parsed ranges count tokens as the text shows them, the units
    // of the local selection.
    parser.useHighLevelLocations = true;
    std::shared_ptr<NCParsedExpression> parsed = parser.parseExpression(expression);
    if (!parsed) return false;
    const NSRange range =
        NKSmartEditingHelper::sharedHelper().rangeToDeleteOfExpression(*parsed, selection);
    if (range.location == NSNotFound) return false;
    // Location and length each within the text, and their sum too.
    if (range.location > length || range.length > length ||
        range.location + range.length > length) {
        Diagnostics::error("Total Screwup with the smart deleting range");
        return false;
    }
    // A range that is only the character before the caret, or empty at the caret, is what a plain
    // Backspace does; the view does it. Example: caret at 5 and range {4, 1}.
    if ((range.length == 1 && range.location + 1 == selection.location) ||
        (range.length == 0 && range.location == selection.location))
        return false;
    QTextCursor deletion(m_textView->document());
    deletion.setPosition(block.position() + static_cast<int>(range.location));
    deletion.setPosition(block.position() + static_cast<int>(range.location + range.length),
                         QTextCursor::KeepAnchor);
    deletion.removeSelectedText();
    m_textView->setTextCursor(deletion);
    return true;
}

// Returns the operator the helper supplies for the caret's place in its line, or an empty string
// when there is a selection, the document is empty or the helper has none.
std::u16string NBTextViewController::defaultOperatorAtSelection() const {
    if (!m_textView) return {};
    const QTextCursor cursor = m_textView->textCursor();
    if (cursor.hasSelection() || m_textView->document()->isEmpty()) return {};
    std::optional<std::u16string> op =
        NKSmartEditingHelper::sharedHelper().defaultOperatorForLocation(
            selectionLocalToCurrentLine().location, currentLineExpression());
    return op.value_or(u"");
}

bool NBTextViewController::insertDefaultOperator() {
    const std::u16string op = defaultOperatorAtSelection();
    if (op.empty()) return false;
    insertText(QString::fromStdU16String(op));
    return true;
}

// Adds a line under the last of the given lines that sums them with relative references.
// References are relative to the new line, one below the last. Example: lines {2, 3, 4} give below
// = 5 and offsets -3, -2, -1.
void NBTextViewController::insertSubTotalLineForLines(const NSIndexSet& lines) {
    if (!m_textView) return;
    // A subtotal needs at least two lines; fewer only logs.
    if (lines.count() < 2) {
        Diagnostics::errorf("Warning: %s [Line %d] Too few lines in set",
                            "-[NBTextViewController insertSubTotalLineForLines:]", __LINE__);
        return;
    }
    const int64_t below = static_cast<int64_t>(lines.lastIndex()) + 1;
    std::u16string text = u"\n" + NSLocalizedString(u"Subtotal: ");
    bool first = true;
    for (uint64_t index : lines.indexes()) {
        if (!first) text += u" + ";
        first = false;
        text +=
            NCExpression::relativeLineReferenceTokenWithOffset(static_cast<int64_t>(index) - below);
    }
    const QTextBlock last =
        m_textView->document()->findBlockByNumber(static_cast<int>(lines.lastIndex()));
    if (!last.isValid()) return;
    QTextCursor cursor(m_textView->document());
    // The caret goes to the end of the last line, before its separator, so the leading line break
    // of the text starts the new line.
    cursor.setPosition(last.position() + last.length() - 1);
    m_textView->setTextCursor(cursor);
    insertTokenizedText(text);
}

// Finds the opening bracket that matches a ) the caret just moved across by exactly one character,
// in either direction, with no selection before or after. The result is that bracket's range in
// document positions, or nullopt.
std::optional<NSRange> NBTextViewController::rangeForMatchingBraceForOldSelectionPoint(
    NSRange oldSelection) {
    if (!m_textView) return std::nullopt;
    const QTextCursor cursor = m_textView->textCursor();
    if (cursor.hasSelection() || oldSelection.length != 0) return std::nullopt;
    const int64_t now = cursor.position();
    const int64_t before = static_cast<int64_t>(oldSelection.location);
    if (std::abs(now - before) != 1) return std::nullopt;
    // The character crossed is the one before the caret after moving right, or the one at the
    // caret after moving left.
    const int64_t passed = now > before ? now - 1 : now;
    const QTextBlock block = m_textView->document()->findBlock(static_cast<int>(passed));
    const int64_t local = passed - block.position();
    // Only ) counts, and not when it is the last character of its line.
    if (m_textView->document()->characterAt(static_cast<int>(passed)) != QLatin1Char(')') ||
        local >= block.length() - 2)
        return std::nullopt;
    NCExpressionParser parser;
    NCExpressionTokenArray tokens;
    parser.findTokensInExpression(NCExpression::expressionWithString(NBStoredTextOfBlock(block)),
                                  static_cast<uint64_t>(local), 1, &tokens,
                                  static_cast<uint64_t>(local), true, true);
    // Nesting starts at one for the crossed bracket: each right bracket met deepens it, each left
    // bracket closes a level, and the left bracket that brings it to zero matches.
    int nesting = 1;
    for (const auto& token : tokens) {
        if (!token || token->type() != NCExpressionTokenTypeBracket) continue;
        if (token->subType() == NCExpressionTokenSubTypeRightBracket) ++nesting;
        if (token->subType() == NCExpressionTokenSubTypeLeftBracket) --nesting;
        if (nesting == 0) {
            NSRange range = token->highLevelRange();
            // The token's range is local to the line; adding the block's position makes it a
            // document position.
            range.location += static_cast<uint64_t>(block.position());
            return range;
        }
    }
    return std::nullopt;
}

// Highlights the matching bracket, if any, for half a second.
void NBTextViewController::flashMatchingBrace(NSRange oldSelection) {
    std::optional<NSRange> match = rangeForMatchingBraceForOldSelectionPoint(oldSelection);
    if (!match) return;
    m_flashedBrace = match;
    updateExtraSelections();
    // The single-shot timer is made once and reused; restarting it lets a new flash replace the
    // old one and run its full time.
    if (!m_flashTimer) {
        m_flashTimer = new QTimer(this);
        m_flashTimer->setSingleShot(true);
        connect(m_flashTimer, &QTimer::timeout, this, [this] {
            m_flashedBrace.reset();
            updateExtraSelections();
        });
    }
    m_flashTimer->start(500);
}
