/*
 * A token in the text is one attachment character whose character format carries the token's type
 * and reference index. These functions write and read that format, split stored expression text
 * into text and token pieces for insertion, and turn a document range back into text.
 * NBDetokenizedText writes each token either as the core's reference text or, through the
 * controller, as the referenced line's answer or plain value. The controller resolves a token to
 * its line in the line collection, starting from the index of the line holding the token.
 */
#include "NBTextAttachment.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <limits>

#include "NBTextViewMetrics.h"
#include "NCExpression.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NKResultFormattingHelper.h"
#include "NKShownLineText.h"

QTextCharFormat NBTextAttachmentFormat(const NBTextAttachment& attachment) {
    QTextCharFormat format;
    // The object type marks the character as a token; NBTextAttachmentFromFormat rejects formats
    // without it.
    format.setObjectType(NBTokenObjectType);
    // The capsule sits on the baseline and dips below it, as the text does.
    format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    format.setProperty(NBTextAttachmentTypeProperty, attachment.type);
    // Qt hashes an int property by its value but every qlonglong alike, and a document's
    // formats are found by hash: tokens to many lines held as qlonglong made each new token's
    // format a walk over all the others.
    const int64_t index = attachment.referenceIndex;
    // Indexes in int range are stored as int and larger ones as qlonglong; reading goes through
    // toLongLong, which takes either.
    if (index >= std::numeric_limits<int>::min() && index <= std::numeric_limits<int>::max())
        format.setProperty(NBTextAttachmentReferenceIndexProperty, static_cast<int>(index));
    else
        format.setProperty(NBTextAttachmentReferenceIndexProperty, static_cast<qlonglong>(index));
    return format;
}

std::optional<NBTextAttachment> NBTextAttachmentFromFormat(const QTextFormat& format) {
    // A format lacking the token object type or the type property is ordinary text and gives no
    // attachment.
    if (format.objectType() != NBTokenObjectType ||
        !format.hasProperty(NBTextAttachmentTypeProperty))
        return std::nullopt;
    // A missing reference index property reads as 0 through toLongLong.
    return NBTextAttachment{format.intProperty(NBTextAttachmentTypeProperty),
                            format.property(NBTextAttachmentReferenceIndexProperty).toLongLong()};
}

std::optional<NBTextAttachment> NBTextAttachmentAt(const QTextDocument* document, int position) {
    // characterCount includes the document's final paragraph separator, so the last real character
    // is at characterCount - 2. Positions outside that range, or holding any other character, give
    // no attachment.
    if (!document || position < 0 || position >= document->characterCount() - 1) return {};
    if (document->characterAt(position) != QChar(NBAttachmentCharacter)) return std::nullopt;
    const QTextBlock block = document->findBlock(position);
    // The format is read from the fragment that covers the position.
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (position >= fragment.position() && position < fragment.position() + fragment.length())
            return NBTextAttachmentFromFormat(fragment.charFormat());
    }
    return std::nullopt;
}

// An explicit empty format keeps text inserted next to a token from taking on the token's
// properties.
QTextCharFormat NBPlainTextFormat() { return QTextCharFormat(); }

// An absolute token with a negative index is written as the null reference. Unknown types give
// empty text, so the token adds nothing to stored text.
std::u16string NBCoreTokenTextForAttachment(const NBTextAttachment& attachment) {
    switch (attachment.type) {
        case NKLineReferenceTokenTypeAbsolute:
            return attachment.referenceIndex < 0
                       ? NCExpression::nullLineReferenceToken()
                       : NCExpression::absoluteLineReferenceTokenWithIndex(
                             static_cast<uint64_t>(attachment.referenceIndex));
        case NKLineReferenceTokenTypeByLine:
            return NCExpression::relativeLineReferenceTokenWithOffset(attachment.referenceIndex);
        case NKLineReferenceTokenTypeByOffset:
            return NCExpression::fixedRelativeLineReferenceTokenWithOffset(
                attachment.referenceIndex);
        case NKLineReferenceTokenTypeNull:
            return NCExpression::nullLineReferenceToken();
        default:
            return {};
    }
}

// ByLine has no case of its own and gets 0, as unknown types do.
int32_t NBTokenStyleForAttachmentType(int32_t type) {
    switch (type) {
        case NKLineReferenceTokenTypeNone:
            return 4;
        case NKLineReferenceTokenTypeAbsolute:
            return 3;
        case NKLineReferenceTokenTypeByOffset:
            return 2;
        case NKLineReferenceTokenTypeNull:
            return 5;
        default:
            return 0;
    }
}

// Each token becomes a single attachment character, so positions in this string match document
// positions after insertAtCursor.
std::u16string NBTokenizedString::displayString() const {
    std::u16string text;
    for (const Piece& piece : pieces) {
        if (piece.attachment)
            text += NBAttachmentCharacter;
        else
            text += piece.text;
    }
    return text;
}

// Adjacent text pieces merge: "a" then "b" make one piece "ab". A token always stays a piece of
// its own.
void NBTokenizedString::append(Piece piece) {
    if (!piece.attachment && !pieces.empty() && !pieces.back().attachment)
        pieces.back().text += piece.text;
    else
        pieces.push_back(std::move(piece));
}

void NBTokenizedString::insertAtCursor(QTextCursor& cursor) const {
    for (const Piece& piece : pieces) {
        // Each token is inserted with its own format, text with the plain format; empty text
        // pieces are skipped.
        if (piece.attachment)
            cursor.insertText(QString(QChar(NBAttachmentCharacter)),
                              NBTextAttachmentFormat(*piece.attachment));
        else if (!piece.text.empty())
            cursor.insertText(QString::fromStdU16String(piece.text), NBPlainTextFormat());
    }
}

NBTextAttachmentController::NBTextAttachmentController(
    std::shared_ptr<NCLineCollection> lineCollection, std::shared_ptr<NBTextViewMetrics> metrics)
    : m_lineCollection(std::move(lineCollection)), m_metrics(std::move(metrics)) {}

// Splits stored text at newlines and hands each line's shown pieces to the callbacks, with a "\n"
// text piece between lines. For example "a\nb" gives the pieces of "a", then "\n", then the pieces
// of "b". A trailing newline gives an empty last line.
void NBEnumerateShownPieces(const std::u16string& stored,
                            const std::function<void(std::u16string_view)>& text,
                            const std::function<void(const NBTextAttachment&)>& token) {
    size_t start = 0;
    while (true) {
        // find gives npos when no newline is left; the min clamps it to the size, so the last line
        // runs to the end.
        const size_t end = std::min(stored.find(u'\n', start), stored.size());
        const std::u16string line = stored.substr(start, end - start);
        for (const NKShownPiece& piece : NKShownPiecesOfStoredText(line)) {
            if (piece.token)
                token(*piece.token);
            else
                text(std::u16string_view(line).substr(piece.stored.location, piece.stored.length));
        }
        if (end == stored.size()) break;
        text(u"\n");
        start = end + 1;
    }
}

NBTokenizedString NBTextAttachmentController::tokenizedStringFromExpressionString(
    const std::u16string& stored) {
    NBTokenizedString tokenized;
    NBEnumerateShownPieces(
        stored,
        [&](std::u16string_view run) {
            // Runs go through append, so consecutive text runs merge into one piece.
            tokenized.append({std::u16string(run), {}});
        },
        [&](const NBTextAttachment& attachment) {
            tokenized.append({{}, attachment});
        });
    return tokenized;
}

NBTokenizedString NBTextAttachmentController::tokenizedStringFromLine(uint64_t lineIndex) const {
    // An index out of range, a missing line or a line without an expression string all give an
    // empty tokenized string.
    if (!m_lineCollection || lineIndex >= m_lineCollection->countOfLines()) return {};
    std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(lineIndex);
    if (!line) return {};
    return tokenizedStringFromExpressionString(line->expressionString().value_or(u""));
}

NBTokenizedString NBTextAttachmentController::lineReferenceOfType(int32_t type, uint64_t lineIndex,
                                                                  uint64_t referringToLine) {
    std::u16string text;
    if (type == NKLineReferenceTokenTypeByLine)
        text = NCExpression::relativeLineReferenceTokenWithOffset(
            static_cast<int64_t>(referringToLine) - static_cast<int64_t>(lineIndex));
    else if (type == NKLineReferenceTokenTypeAbsolute)
        text = NCExpression::absoluteLineReferenceTokenWithIndex(referringToLine);
    return tokenizedStringFromExpressionString(text);
}

std::shared_ptr<NCLine> NBTextAttachmentController::lineForTextAttachment(
    const NBTextAttachment& attachment, int64_t lineIndex) const {
    // The token's stored index is turned into an absolute line from the line holding it; a result
    // outside the collection gives null.
    const int64_t target = attachment.referencedLineIndex(lineIndex);
    if (!m_lineCollection || target < 0 ||
        static_cast<uint64_t>(target) >= m_lineCollection->countOfLines())
        return nullptr;
    return m_lineCollection->lineAtIndex(static_cast<uint64_t>(target));
}

std::u16string NBTextAttachmentController::stringValueForAttachment(
    const NBTextAttachment& attachment, int64_t lineIndex, bool* showsAnswer) const {
    // The text the token shows in the view; showsAnswer is passed on to report whether that text
    // is an answer.
    return NKShownTokenText(attachment, lineIndex, m_lineCollection.get(),
                            NKTokenAnswerStyle::Shown, showsAnswer);
}

std::u16string NBTextAttachmentController::answerTextForAttachment(
    const NBTextAttachment& attachment, int64_t lineIndex) const {
    std::shared_ptr<NCLine> line = lineForTextAttachment(attachment, lineIndex);
    // A token that refers to its own line gives empty text, as do a missing line and a line
    // without a written answer.
    if (!line || attachment.refersToItsOwnLine(lineIndex)) return {};
    return NKTokenAnswerText(*line, NKTokenAnswerStyle::Written).value_or(u"");
}

std::u16string NBTextAttachmentController::plainValueForAttachment(
    const NBTextAttachment& attachment, int64_t lineIndex) const {
    std::shared_ptr<NCLine> line = lineForTextAttachment(attachment, lineIndex);
    // Same rules as answerTextForAttachment, but giving the line's plain value.
    if (!line || attachment.refersToItsOwnLine(lineIndex)) return {};
    return NKResultFormattingHelper::plainValueForLine(*line).value_or(u"");
}

// Writes the characters from `from` up to, but not including, `to`. With conversion 0 tokens
// become core reference text; NBTokenAsAnswer and NBTokenAsPlainValue need a controller. Any other
// conversion, or a missing controller, drops the tokens.
std::u16string NBDetokenizedText(const QTextDocument* document, int from, int to, int conversion,
                                 const NBTextAttachmentController* controller) {
    std::u16string text;
    if (!document || to <= from) return text;
    // Block by block, from each block's text: asking the document for each character finds its
    // place anew every time, seconds for a copy of thousands of lines.
    QTextBlock block = document->findBlock(from);
    QString blockText = block.text();
    // A block's position is looked up too: it is asked once per block.
    int blockStart = block.position(), blockEnd = blockStart + block.length();
    for (int at = from; at < to; ++at) {
        // Moves block by block as `at` passes each block's end, so each block's text and position
        // are read once.
        while (block.isValid() && at >= blockEnd) {
            block = block.next();
            blockText = block.text();
            blockStart = block.position();
            blockEnd = blockStart + block.length();
        }
        const int inBlock = at - blockStart;
        // At a block's separator position blockText has no character, so the document is asked for
        // it.
        const QChar c = block.isValid() && inBlock < blockText.size() ? blockText.at(inBlock)
                                                                      : document->characterAt(at);
        // The document gives U+2029 at block boundaries, and it is written as a newline.
        if (c == QChar(0x2029)) {
            text += u'\n';
            continue;
        }
        if (c != QChar(NBAttachmentCharacter)) {
            text += c.unicode();
            continue;
        }
        // The block's fragments are searched only at token characters.
        const std::optional<NBTextAttachment> attachment = NBTextAttachmentAt(document, at);
        if (!attachment) continue;
        if (conversion == 0) {
            text += NBCoreTokenTextForAttachment(*attachment);
        } else if ((conversion == NBTokenAsAnswer || conversion == NBTokenAsPlainValue) &&
                   controller) {
            // The block number is the line's index, since each block holds one line.
            const int64_t line = block.blockNumber();
            // A token without an answer to give (its line removed, empty or in error, or its
            // own) is written as it shows: left out, the rest of the line would read as another
            // expression ("Line 9 * 2" as " * 2").
            std::u16string answer = conversion == NBTokenAsAnswer
                                        ? controller->answerTextForAttachment(*attachment, line)
                                        : controller->plainValueForAttachment(*attachment, line);
            text +=
                answer.empty() ? controller->stringValueForAttachment(*attachment, line) : answer;
        }
    }
    return text;
}
