// The text a document's lines load into the editor with, made as one string with its tokens'
// places: it holds the text, and inserts the formats, character by character and block by
// block, that the runs and tokens made line by line gave.
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <random>
#include <string>
#include <vector>

#include "AppTestFixture.h"
#include "NBDisplayedText.h"
#include "NBTextAttachment.h"
#include "NCExpression.h"

namespace {

// Each character of the document with its format, and each block's own formats.
struct Character {
    QChar character;
    QTextCharFormat format;
    bool operator==(const Character&) const = default;
};

struct Shown {
    std::vector<Character> characters;
    std::vector<std::pair<QTextBlockFormat, QTextCharFormat>> blocks;
    bool operator==(const Shown&) const = default;
};

Shown shownIn(const QTextDocument& document) {
    Shown shown;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        shown.blocks.emplace_back(block.blockFormat(), block.charFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it)
            for (QChar c : it.fragment().text())
                shown.characters.push_back({c, it.fragment().charFormat()});
    }
    return shown;
}

// A line of runs of text, stored references of every kind, forms that only look like one,
// and characters Qt takes in otherwise (breaks, "\r\n", the token character itself).
// Half the documents hold no carriage return, which the text goes in otherwise with.
std::u16string randomLine(std::mt19937& random, bool carriageReturns) {
    static const std::vector<std::u16string> parts = {
        u"12",
        u" + ",
        u"rent",
        u"€",
        u"\r",
        u"\r\n",
        u"\n",
        u"\u2029",
        u"\u2028",
        u"\uFFFC",
        u"\t",
        u"(___rel_line(",
        u"___",
        NCExpression::relativeLineReferenceTokenWithOffset(-1),
        NCExpression::relativeLineReferenceTokenWithOffset(-3),
        NCExpression::absoluteLineReferenceTokenWithIndex(2),
        NCExpression::absoluteLineReferenceTokenWithIndex(70000),
        NCExpression::fixedRelativeLineReferenceTokenWithOffset(-2),
        NCExpression::nullLineReferenceToken(),
    };
    std::u16string line;
    const int count = std::uniform_int_distribution<int>(0, 6)(random);
    for (int i = 0; i < count; ++i) {
        const std::u16string& part =
            parts[std::uniform_int_distribution<size_t>(0, parts.size() - 1)(random)];
        if (carriageReturns || part.find(u'\r') == std::u16string::npos) line += part;
    }
    return line;
}

class DisplayedText : public AppTest {};

TEST_F(DisplayedText, GoesInAsItsRunsAndTokensOneByOneWould) {
    std::mt19937 random(20261214);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::u16string> lines(std::uniform_int_distribution<int>(1, 30)(random));
        for (std::u16string& line : lines) line = randomLine(random, round % 2 == 1);
        // As the lines loaded before: a run or token at a time.
        NBTokenizedString pieces;
        NBDisplayedText displayed;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i) {
                pieces.append({u"\n", std::nullopt});
                displayed.text += u"\n";
            }
            for (auto& piece :
                 NBTextAttachmentController::tokenizedStringFromExpressionString(lines[i]).pieces)
                pieces.append(std::move(piece));
            displayed.appendStoredText(lines[i]);
        }
        ASSERT_EQ(displayed.text, pieces.displayString()) << "round " << round;
        // Into a document holding text already, the cursor in its middle.
        QTextDocument before, after;
        for (QTextDocument* document : {&before, &after}) {
            document->setPlainText(QStringLiteral("above\nbelow"));
            document->setUndoRedoEnabled(false);
        }
        QTextCursor one(&before), whole(&after);
        // The block the text goes into has a format of its own, which its new blocks take.
        QTextBlockFormat spaced;
        spaced.setBottomMargin(10);
        for (QTextCursor* cursor : {&one, &whole}) {
            cursor->setPosition(6);
            cursor->setBlockFormat(spaced);
        }
        one.beginEditBlock();
        pieces.insertAtCursor(one);
        one.endEditBlock();
        whole.beginEditBlock();
        displayed.insertAtCursor(whole);
        whole.endEditBlock();
        EXPECT_EQ(whole.position(), one.position()) << "round " << round;
        EXPECT_EQ(after.toRawText(), before.toRawText()) << "round " << round;
        EXPECT_TRUE(shownIn(after) == shownIn(before)) << "round " << round;
    }
}

}  // namespace
