// Answers written into the text: the copy commands' text, and the answers jumped into the view.
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <map>

#include "Diagnostics.h"
#include "NBAnswerColumnRules.h"
#include "NBAttributedText.h"
#include "NBExpressionSyntaxColorer.h"
#include "NBTextAttachment.h"
#include "NBTextAttributes.h"
#include "NBTextViewController.h"
#include "NBTextViewMetrics.h"
#include "NBUserDefaultsController.h"
#include "NCExpression.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCLineExpression.h"

namespace {

// Compared with NCLine::lineType() to pick out variable-declaration lines.
constexpr NCLineType kVariableDeclarationLine = 2;

QString trimmed(const std::u16string& text) { return QString::fromStdU16String(text).trimmed(); }

// A declaration whose typed value is already its answer ("x = 3") does not repeat it.
bool declarationRepeatsAnswer(NCLine& line, const std::u16string& answer) {
    // Returns true, meaning the answer still adds something, when there is no declaration, no
    // value expression or no typed string. Otherwise it compares the trimmed typed value with the
    // trimmed answer: for "x = 3" with answer "3" it returns false, so the copy reads "x = 3"
    // rather than "x = 3 = 3".
    const auto declaration = line.variableDeclaration();
    if (!declaration || !declaration->valueExpression()) return true;
    const auto& typed = declaration->valueExpression()->originalString();
    return !typed || trimmed(*typed) != trimmed(answer);
}

// The separator between an expression and its answer: orange with colouring on.
NSAttributedString separatorText(bool coloured) {
    NSAttributes attributes = NBExpressionSyntaxColorer::defaultAttributes();
    attributes[NBForegroundColorAttributeName] = std::u16string(coloured ? u"#ff8000" : u"#000000");
    return NSAttributedString(u" = ", attributes);
}

// A text read as an expression, each token in its colour.
NSAttributedString colouredText(const std::u16string& text,
                                const std::shared_ptr<NCEnvironment>& environment) {
    NSAttributedString string(text, NBExpressionSyntaxColorer::defaultAttributes());
    // Colours the whole string, from 0 to its length.
    return NBExpressionSyntaxColorer::colorExpressionAttributedString(string, {0, text.size()},
                                                                      environment);
}

}  // namespace

std::u16string NBTextViewController::detokenizedTextOfLine(uint64_t index) {
    if (!m_textView) return {};
    const QTextBlock block = m_textView->document()->findBlockByNumber(static_cast<int>(index));
    if (!block.isValid()) return {};
    // block.length() includes the block's paragraph separator, so the end stops one short and the
    // line's break is not copied.
    return NBDetokenizedText(m_textView->document(), block.position(),
                             block.position() + block.length() - 1, 1,
                             m_attachmentController.get());
}

std::vector<std::u16string> NBTextViewController::selectedLinePartsWithTokensInRepType(
    int conversion) const {
    if (!m_textView) return {};
    const QTextCursor selection = m_textView->textCursor();
    return linePartsWithTokensInRepType(selection.selectionStart(), selection.selectionEnd(),
                                        conversion);
}

std::vector<std::u16string> NBTextViewController::linePartsWithTokensInRepType(
    int start, int end, int conversion) const {
    std::vector<std::u16string> parts;
    // An empty or reversed range gives no parts at all.
    if (!m_textView || start >= end) return parts;
    QTextDocument* document = m_textView->document();
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        const int from = std::max(block.position(), start);
        // Each block is clipped to the selection, without its separator. On "abcde\nxy" with start
        // 2 and end 8, block 0 gives "cde" (2 to 5) and block 1 gives "xy" (6 to 8). A line
        // touched only at its edge gives an empty part.
        const int to = std::min(block.position() + block.length() - 1, end);
        parts.push_back(to > from ? NBDetokenizedText(document, from, to, conversion,
                                                      m_attachmentController.get())
                                  : std::u16string());
    }
    // A selection that ends past the last line's end ends in a line break.
    const QTextBlock last = document->findBlock(end - 1);
    // For "abcde\nxy" selected from 0 to 6, the loop yields only "abcde". findBlock(5) is block 0,
    // whose text ends at 5, and 6 > 5 adds an empty part, so joining the parts with '\n' keeps the
    // trailing break.
    if (end > last.position() + last.length() - 1) parts.emplace_back();
    return parts;
}

NSAttributedString NBTextViewController::colouredLines(
    const std::vector<std::u16string>& lines, const std::shared_ptr<NCEnvironment>& environment) {
    NSAttributedString gathered;
    const NSAttributes plain = NBExpressionSyntaxColorer::defaultAttributes();
    for (size_t i = 0; i < lines.size(); ++i) {
        // Lines are joined by a '\n' in default attributes. An empty line contributes only its
        // break.
        if (i) gathered.appendAttributedString(NSAttributedString(u"\n", plain));
        if (!lines[i].empty()) gathered.appendAttributedString(colouredText(lines[i], environment));
    }
    return gathered;
}

NBTextViewController::AnswersText NBTextViewController::stringWithAnswersOnLinesWithIndexes(
    const NSIndexSet& lines, bool includeExpressions, bool usesFormattedAnswers, bool styleString) {
    AnswersText out;
    // Without a view or line collection, out is returned as default-constructed.
    if (!m_textView || !m_lineCollection) return out;
    // The lines are read now; their colours (every line parsed again, seconds for a long
    // document) only when the styled text is asked for.
    struct Copied {
        std::u16string expression;
        std::u16string answer;
        bool breakAfter = false;
    };
    // Shared so that the styled closure, which outlives this call inside out, owns the copied
    // lines.
    auto copied = std::make_shared<std::vector<Copied>>();
    std::u16string plain;
    const std::vector<uint64_t> indexes = lines.indexes();
    for (size_t i = 0; i < indexes.size(); ++i) {
        const uint64_t index = indexes[i];
        std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(index);
        if (!line) continue;
        Copied entry;
        const std::u16string answer = usesFormattedAnswers ? answerColumnFormattedResult(*line)
                                                           : answerColumnUnformattedResult(*line);
        // Tokens come out as the answers they show: the copy must make sense without this
        // document, and the stored form of a reference is no text for a reader.
        if (includeExpressions) entry.expression = detokenizedTextOfLine(index);
        // Without the expressions a declaration's answer is all there is to copy.
        const bool appends = !answer.empty() &&
                             (!includeExpressions || line->lineType() != kVariableDeclarationLine ||
                              declarationRepeatsAnswer(*line, answer));
        if (appends) entry.answer = answer;
        plain += entry.expression;
        if (appends) plain += (includeExpressions ? u" = " : u"") + answer;
        // A break follows each copied entry except the one for the last index.
        entry.breakAfter = i + 1 < indexes.size();
        if (entry.breakAfter) plain += u'\n';
        copied->push_back(std::move(entry));
    }
    out.plain = QString::fromStdU16String(plain);
    const std::shared_ptr<NCEnvironment> environment = m_lineCollection->environment();
    // The colouring setting is read now, not when styled() is finally called.
    const bool coloured = NBUserDefaultsController::syntaxColouringEnabled();
    const bool separated = includeExpressions;
    // Captures only copies and shared data, so it can be called after this controller's text has
    // changed.
    out.styled = [copied, environment, coloured, separated] {
        NSAttributedString styled;
        const NSAttributes plainAttributes = NBExpressionSyntaxColorer::defaultAttributes();
        for (const Copied& line : *copied) {
            if (separated)
                styled.appendAttributedString(colouredText(line.expression, environment));
            if (!line.answer.empty()) {
                if (separated) styled.appendAttributedString(separatorText(coloured));
                styled.appendAttributedString(colouredText(line.answer, environment));
            }
            if (line.breakAfter)
                styled.appendAttributedString(NSAttributedString(u"\n", plainAttributes));
        }
        return styled;
    };
    if (styleString) {
        const auto styled = out.styled;
        // HTML is built lazily from styled() and is only offered when styleString is set.
        out.html = [styled] {
            return NBAttributedText(styled(), NBTextAttributes::defaultTextViewFont(), Qt::black)
                .html(true);
        };
    }
    return out;
}

void NBTextViewController::jumpAnswers() {
    if (!m_textView) return;
    const uint64_t line = m_currentLineNumber < 0 ? 0 : static_cast<uint64_t>(m_currentLineNumber);
    if (!m_answersAreJumped) {
        // Styled text of every line, with expressions and formatted answers, rendered to plain
        // attributed runs below.
        const NSAttributedString text =
            stringWithAnswersOnLinesWithIndexes(
                NSIndexSet(NSRange{0, m_lineCollection ? m_lineCollection->countOfLines() : 0}),
                true, true, false)
                .styled();
        // The typed document stays as it is, parented to the view so that showing another
        // document does not delete it.
        m_unjumpedDocument = m_textView->document();
        m_unjumpedDocument->setParent(m_textView);
        auto* jumped = new QTextDocument(m_textView);
        jumped->setObjectName(QStringLiteral("jumpedAnswersDocument"));
        // With undo disabled, showing the answers leaves nothing on any undo stack.
        jumped->setUndoRedoEnabled(false);
        jumped->setDefaultFont(m_unjumpedDocument->defaultFont());
        jumped->setDocumentMargin(m_unjumpedDocument->documentMargin());
        QTextCursor cursor(jumped);
        cursor.setBlockFormat(NBTextAttributes::defaultTextViewParagraphStyle());
        // Each run in its colour, in the text's own font: one format for each colour.
        const QFont font = m_unjumpedDocument->defaultFont();
        const QColor baseColor =
            NBAttributedText::colorForAttributes(text.attributesAtIndex(0), Qt::black);
        // One QTextCharFormat per RGBA value, so runs of the same colour share a format that keeps
        // the typed document's font.
        std::map<QRgb, QTextCharFormat> formats;
        text.enumerateRuns([&](NSRange range, const NSAttributes& attributes) {
            const QColor color = NBAttributedText::colorForAttributes(attributes, baseColor);
            auto [format, added] = formats.try_emplace(color.rgba());
            if (added) {
                format->second.setFont(font);
                format->second.setForeground(color);
            }
            cursor.insertText(
                QString::fromStdU16String(text.string().substr(range.location, range.length)),
                format->second);
        });
        // Showing the answers is no edit: the document is edited only as the typed text is.
        jumped->setModified(false);
        m_textView->setTextIsBeingEdited(true);
        m_textView->setDocument(jumped);
        // The answers document stays read-only while shown; readOnly is cleared when the typed
        // document comes back.
        m_textView->setReadOnly(true);
        m_textView->setTextIsBeingEdited(false);
        // The caret goes to the end of the same line number in the answers document, when that
        // line exists.
        const QTextBlock block = jumped->findBlockByNumber(static_cast<int>(line));
        if (block.isValid()) {
            QTextCursor end(block);
            end.movePosition(QTextCursor::EndOfBlock);
            m_textView->setTextCursor(end);
        }
    } else if (!m_unjumpedDocument) {
        // Reports the inconsistent state. The flag below is still toggled.
        Diagnostics::error("mega bug with jump answers");
    } else {
        QTextDocument* jumped = m_textView->document();
        m_textView->setTextIsBeingEdited(true);
        m_textView->setDocument(m_unjumpedDocument);
        m_textView->setReadOnly(false);
        m_textView->setTextIsBeingEdited(false);
        m_unjumpedDocument = nullptr;
        // Only a document owned by the view is deleted, and deleteLater defers it until control
        // returns to the event loop.
        if (jumped->parent() == m_textView) jumped->deleteLater();
        // Metric caches are reset because the shown document has changed. The caret is then put at
        // the end of the current line in the typed document.
        metrics()->resetAllCaches();
        const NSRange range = metrics()->rangeOfLineAtIndex(line, false);
        if (range.location != NSNotFound) m_textView->setSelectedRange({NSMaxRange(range), 0});
    }
    // The flag flips on every call, including the error branch.
    m_answersAreJumped = !m_answersAreJumped;
    if (m_delegate) m_delegate->tvcDidJumpAnswers(this);
}
