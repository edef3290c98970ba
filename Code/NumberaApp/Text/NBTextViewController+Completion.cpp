// Word completion in the calculation text: the names of the document's own variables, then
// the global variables', that begin with the word before the caret, in a list under it.
#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QTextCursor>
#include <set>

#include "NBTextViewController.h"
#include "NCLineCollection.h"
#include "NCVariable.h"
#include "NCVariableList.h"
#include "NKEnvironment.h"
#include "NKVariablesManager.h"

namespace {

// Letters, digits and the underscore make up a word; partialWordRangeAtCaret walks back over these
// to find where the word before the caret starts.
bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Appends, in the order of the vector, each variable whose name starts with the partial word,
// ignoring case; null variables, missing or empty names and names already in seen are skipped, so
// a global with a document variable's name is dropped.
void appendMatching(std::vector<std::u16string>& names, std::set<std::u16string>& seen,
                    const std::vector<std::shared_ptr<NCVariable>>& variables,
                    const QString& partial) {
    for (const auto& variable : variables) {
        const std::optional<std::u16string> name = variable ? variable->name() : std::nullopt;
        if (!name || name->empty() || seen.count(*name)) continue;
        if (!QString::fromStdU16String(*name).startsWith(partial, Qt::CaseInsensitive)) continue;
        seen.insert(*name);
        names.push_back(*name);
    }
}

}  // namespace

// Keypad modifier is masked off so Ctrl+Space counts from either keyboard part; Escape counts only
// bare and only while the token editor is hidden, answers are not jumped and no completion list is
// open, so Escape with the list open closes it instead of opening it again.
bool NBTextViewController::isCompletionKey(const QKeyEvent& event) const {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_Space && modifiers == Qt::ControlModifier) return true;
    // Escape is the design's completion key wherever nothing else wants it.
    return event.key() == Qt::Key_Escape && modifiers == Qt::NoModifier &&
           !m_tokenEditorController->editorIsVisible() && !m_answersAreJumped &&
           !(m_completer && m_completer->popup()->isVisible());
}

// While the list is showing, these keys choose from it or dismiss it, so the text view must not
// act on them; with no completer or a hidden list every key stays the text's.
bool NBTextViewController::textViewLeavesKeyToCompletion(const QKeyEvent& event) const {
    if (!m_completer || !m_completer->popup()->isVisible()) return false;
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return true;
        default:
            return false;
    }
}

// The range ends at the caret, so word characters after it are left out; e.g. block "x = subt" at
// position 100, caret at its end (offset 8): start walks back to 4, giving {104, 4}.
NSRange NBTextViewController::partialWordRangeAtCaret() const {
    const QTextCursor caret = m_textView->textCursor();
    const QTextBlock block = caret.block();
    const QString text = block.text();
    int start = caret.position() - block.position();
    const int end = start;
    while (start > 0 && isWordCharacter(text.at(start - 1))) --start;
    return {static_cast<uint64_t>(block.position() + start), static_cast<uint64_t>(end - start)};
}

// An empty partial word matches every name, since any string starts with the empty one; document
// variables come first, then globals, with each name listed once.
std::vector<std::u16string> NBTextViewController::completionsForPartialWord(
    const std::u16string& partialWord) const {
    std::vector<std::u16string> names;
    std::set<std::u16string> seen;
    const QString partial = QString::fromStdU16String(partialWord);
    if (m_lineCollection && m_lineCollection->variables())
        appendMatching(names, seen, m_lineCollection->variables()->variables(), partial);
    if (std::shared_ptr<NKEnvironment> environment = NKEnvironment::sharedEnvironment())
        if (std::shared_ptr<NKVariablesManager> globals = environment->variablesManager())
            appendMatching(names, seen, globals->variables(), partial);
    return names;
}

void NBTextViewController::complete() {
    // No list is offered in a read-only text or while answers are jumped.
    if (!m_textView || m_answersAreJumped || m_textView->isReadOnly()) return;
    const NSRange word = partialWordRangeAtCaret();
    QTextCursor range(m_textView->document());
    range.setPosition(static_cast<int>(word.location));
    range.setPosition(static_cast<int>(NSMaxRange(word)), QTextCursor::KeepAnchor);
    const QString partial = range.selectedText();
    QStringList names;
    for (const std::u16string& name : completionsForPartialWord(partial.toStdU16String()))
        names << QString::fromStdU16String(name);
    // With no match nothing opens, and a list already created keeps its last contents hidden.
    if (names.isEmpty()) return;
    // The completer is made once and owned by this controller; its model is owned by the
    // completer, and choosing a row inserts that name.
    if (!m_completer) {
        m_completer = new QCompleter(this);
        m_completer->setModel(new QStringListModel(m_completer));
        m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        m_completer->setCaseSensitivity(Qt::CaseInsensitive);
        m_completer->setWidget(m_textView);
        connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
                [this](const QString& name) { insertCompletion(name); });
    }
    // Names are already filtered by the partial word, so the prefix is cleared and the unfiltered
    // popup shows the whole list.
    static_cast<QStringListModel*>(m_completer->model())->setStringList(names);
    m_completer->setCompletionPrefix(QString());
    // The popup opens under the partial word, as wide as its widest name plus the scroll bar and
    // an 8-pixel margin.
    QRect under = m_textView->cursorRect(range);
    under.setWidth(m_completer->popup()->sizeHintForColumn(0) +
                   m_completer->popup()->verticalScrollBar()->sizeHint().width() + 8);
    m_completer->complete(under);
    // The first name is selected so Return takes it at once.
    m_completer->popup()->setCurrentIndex(m_completer->completionModel()->index(0, 0));
}

void NBTextViewController::insertCompletion(const QString& name) {
    if (!m_textView) return;
    // The word the list was made for is the one before the caret still.
    const NSRange word = partialWordRangeAtCaret();
    QTextCursor cursor(m_textView->document());
    cursor.setPosition(static_cast<int>(word.location));
    cursor.setPosition(static_cast<int>(NSMaxRange(word)), QTextCursor::KeepAnchor);
    // The pending name is set only around the insertion so the undo step it makes is called
    // "Typing", then cleared so later edits are not.
    m_pendingUndoActionName = QStringLiteral("Typing");
    cursor.insertText(name);
    m_pendingUndoActionName.clear();
    // insertText leaves the cursor after the inserted name; setting it puts the caret there.
    m_textView->setTextCursor(cursor);
}
