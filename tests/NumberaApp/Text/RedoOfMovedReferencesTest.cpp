// Edits that bring or take lines above lines that others refer to, undone and redone by the
// user: the references of the redone text name the lines the edit left them naming, and the
// undone text's the lines they named before it. At every step each line's text (its
// references as the lines keep them) is the text that step gave the first time, and the
// answers are those of a fresh document of that text; and a reference that names a line the
// edit left whole, on a line it left whole, gives the answer it gave before the edit. Random
// Returns, joins, pastes and cuts of whole lines, pastes of lines into a line and deletions
// across lines, driven with keys; and a table of the paste and the joins above a reference.
#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <functional>
#include <random>
#include <string>

#include "DocumentWindowSupport.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NCLineCollection.h"
#include "TestRandom.h"
#include "TokenTestSupport.h"

namespace {

constexpr int kLines = 36;

// Numbers, with references below them to lines above: by number, by place and by offset.
QStringList referringLines() {
    QStringList lines;
    for (int i = 0; i < kLines; ++i) {
        if (i < 8 || i % 4 != 3) {
            // A sum, not a number: lines joined or pasted into give sums again, not numbers
            // long enough for a narrower answer column to show them otherwise.
            lines << QStringLiteral("1+%1").arg(100 + i);
        } else if (i % 12 == 3) {
            lines << QStringLiteral("line%1 * 2").arg(i - 2);
        } else if (i % 12 == 7) {
            lines << QStringLiteral("(___abs_line(%1)) + 1").arg(i - 5);
        } else {
            lines << QStringLiteral("(___rel_line(-2)) * 3");
        }
    }
    return lines;
}

struct Shown {
    QStringList lines, answers;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    for (qsizetype i = 0; i < shown.lines.size(); ++i)
        out << "\n  " << i + 1 << ": " << shown.lines[i].toStdString() << " = "
            << shown.answers.value(i).toStdString();
    return out;
}

// The lines a line's references name, by their indexes; none when it names no line.
const QRegularExpression& references() {
    static const QRegularExpression reference(
        QStringLiteral("___(rel|abs)_line\\((-?\\d+)\\)|\\bline(\\d+)"));
    return reference;
}

// The text with each reference one mark: what the line reads, whatever its references name.
QString masked(QString text) { return text.replace(references(), QStringLiteral("#")); }

std::vector<int> namedLines(const QString& text, int line) {
    std::vector<int> named;
    const QRegularExpression& reference = references();
    for (auto match = reference.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        if (found.captured(1) == QLatin1String("rel"))
            named.push_back(line + found.captured(2).toInt());
        else if (found.captured(1) == QLatin1String("abs"))
            named.push_back(-1);  // not followed yet when read from a file: left out
        else
            named.push_back(found.captured(3).toInt() - 1);
    }
    return named;
}

// The lines' texts as the lines keep them, each with the answer a fresh document gives it.
Shown freshly(const QStringList& lines) {
    FreshDocument fresh(lines);
    fresh.document().lineCollection()->finishPendingEvaluation();
    return {lines, answerTexts(fresh.document())};
}

class RedoOfMovedReferences : public TokenTest {};

// Every answer in, and the events of the edit handled.
void answered(NBDocumentWindow* window) {
    QCoreApplication::processEvents();
    pumpEventsUntil([&] { return !window->document().lineCollection()->hasPendingEvaluation(); });
    pumpEventsFor(10);
}

TEST_F(RedoOfMovedReferences, RedoAndUndoLeaveEveryReferenceOnTheLineTheEditLeftItOn) {
    const uint32_t seed = test_random::seed(5531);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    NBDocumentWindow* window = openedWindow(referringLines(), "references.numbera");
    ASSERT_NE(window, nullptr);
    NBTextView* text = window->textView();
    NBTextViewController& controller = window->document().textViewController();
    QTextDocument* document = text->document();
    const auto settle = [window] { answered(window); };
    const auto shown = [&] {
        window->document().lineCollection()->finishPendingEvaluation();
        settle();
        return Shown{lineTexts(window->document()), answerTexts(window->document())};
    };
    const auto blockStart = [&](int line) { return document->findBlockByNumber(line).position(); };
    settle();
    const char* const names[] = {"Return",
                                 "Backspace join",
                                 "Delete join",
                                 "paste of lines",
                                 "cut of lines",
                                 "deletion across lines",
                                 "paste of lines into a line"};
    // References checked to follow their lines, over all the steps.
    int followed = 0;
    for (int step = 0, steps = test_random::rounds(24); step < steps; ++step) {
        const int kind = pick(7);
        // Lines in the document's first half: the references below them follow.
        const int line = 1 + pick(document->blockCount() / 2);
        const QString what =
            QString("step %1: %2 at line %3").arg(step).arg(names[kind]).arg(line + 1);
        SCOPED_TRACE(what.toStdString());
        QTextCursor cursor(document->findBlockByNumber(line));
        const int lines = 1 + pick(3);
        if (kind == 0) {
            cursor.movePosition(pick(2) ? QTextCursor::EndOfBlock : QTextCursor::StartOfBlock);
        } else if (kind == 2) {
            cursor.movePosition(QTextCursor::EndOfBlock);
        } else if (kind == 3 || kind == 6) {
            // Whole lines copied from further up, as Shift+Down marks them.
            QTextCursor copied(document->findBlockByNumber(pick(line)));
            copied.setPosition(blockStart(std::min(copied.blockNumber() + lines, line)),
                               QTextCursor::KeepAnchor);
            text->setTextCursor(copied);
            key(window, Qt::Key_C, Qt::ControlModifier);
            if (kind == 6) cursor.setPosition(cursor.position() + 1);
        } else if (kind == 4) {
            cursor.setPosition(blockStart(line + lines), QTextCursor::KeepAnchor);
        } else if (kind == 5) {
            cursor.setPosition(cursor.position() + pick(2));
            const QTextBlock last = document->findBlockByNumber(line + lines - 1);
            cursor.setPosition(last.position() + pick(last.length()), QTextCursor::KeepAnchor);
        }
        text->setTextCursor(cursor);
        const Shown before = freshly(lineTexts(window->document()));
        ASSERT_EQ(shown(), before) << "before the edit";
        // Where the key takes text away, or puts it in.
        const QTextCursor at = text->textCursor();
        int removedStart = at.selectionStart(), removedEnd = at.selectionEnd();
        if (!at.hasSelection() && kind == 1) --removedStart;
        if (!at.hasSelection() && kind == 2) ++removedEnd;
        std::vector<std::pair<int, int>> spans;
        for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
            spans.emplace_back(block.position(), block.position() + block.length() - 1);
        const int characters = document->characterCount();
        if (kind == 0) key(window, Qt::Key_Return);
        if (kind == 1 || kind == 5) key(window, Qt::Key_Backspace);
        if (kind == 2) key(window, Qt::Key_Delete);
        if (kind == 3 || kind == 6) key(window, Qt::Key_V, Qt::ControlModifier);
        if (kind == 4) key(window, Qt::Key_X, Qt::ControlModifier);
        settle();
        const QStringList editedLines = lineTexts(window->document());
        const Shown edited = freshly(editedLines);
        ASSERT_EQ(shown(), edited) << "after the edit";
        // A line the edit left whole, whose references name lines it left whole, keeps its
        // answer: the references follow the lines they named. A line is left whole when it
        // ends before the edit starts, or starts where the edit ends and is found as it was
        // (the text after the edit moved by what the edit changed).
        const int moved = document->characterCount() - characters;
        std::vector<int> whole(spans.size(), -1);
        for (size_t line = 0; line < spans.size(); ++line) {
            const auto [lineStart, lineEnd] = spans[line];
            const bool taken = removedEnd > removedStart;
            const int now = lineEnd < removedStart || (!taken && lineEnd == removedStart)
                                ? lineStart
                            : lineStart >= removedEnd ? lineStart + moved
                                                      : -1;
            const QTextBlock block = document->findBlock(now);
            if (now >= 0 && block.position() == now &&
                block.text().length() == lineEnd - lineStart &&
                masked(edited.lines.value(block.blockNumber())) ==
                    masked(before.lines[static_cast<int>(line)]))
                whole[line] = block.blockNumber();
        }
        for (size_t line = 0; line < spans.size(); ++line) {
            const std::vector<int> named =
                namedLines(before.lines[static_cast<int>(line)], static_cast<int>(line));
            if (whole[line] < 0 || named.empty()) continue;
            ++followed;
            if (std::any_of(named.begin(), named.end(), [&](int target) {
                    return target < 0 || target >= static_cast<int>(whole.size()) ||
                           whole[static_cast<size_t>(target)] < 0;
                }))
                continue;
            EXPECT_EQ(edited.answers.value(whole[line]).toStdString(),
                      before.answers.value(static_cast<int>(line)).toStdString())
                << "line " << line + 1 << " (" << before.lines[static_cast<int>(line)].toStdString()
                << "), now line " << whole[line] + 1 << edited;
        }
        for (const char* press : {"undo", "redo", "undo", "redo"}) {
            SCOPED_TRACE(press);
            if (press[0] == 'u')
                controller.undo();
            else
                controller.redo();
            EXPECT_EQ(shown(), press[0] == 'u' ? before : edited) << "after the " << press;
            // What the view draws is what the lines keep.
            EXPECT_EQ(blockTexts(*text), lineTexts(window->document()));
        }
        if (HasFailure()) return;
    }
    EXPECT_GT(followed, 24);
}

}  // namespace

namespace {

// An edit above "61" that a last line "line… * 2" names: the keys, from the caret at the start
// of a line.
struct EditAbove {
    const char* name;
    QStringList tail;  // the lines after "1" to "59"
    int caretLine;     // the line the caret starts at, from 1
    std::function<void(NBDocumentWindow*)> keys;
};

TEST_F(RedoOfMovedReferences, AReferenceBelowAWholeLineEditFollowsItsLineThroughUndoAndRedo) {
    using Test = RedoOfMovedReferences;
    const QStringList withEmptyLine = {"60", "", "61", "line62 * 2"};
    const QStringList plain = {"60", "61", "line61 * 2"};
    const std::vector<EditAbove> edits = {
        {"paste of a whole line", plain, 60,
         [](NBDocumentWindow* w) {
             Test::key(w, Qt::Key_Down, Qt::ShiftModifier);
             Test::key(w, Qt::Key_C, Qt::ControlModifier);
             Test::key(w, Qt::Key_Right);
             Test::key(w, Qt::Key_V, Qt::ControlModifier);
         }},
        {"paste of two whole lines", plain, 59,
         [](NBDocumentWindow* w) {
             Test::key(w, Qt::Key_Down, Qt::ShiftModifier);
             Test::key(w, Qt::Key_Down, Qt::ShiftModifier);
             Test::key(w, Qt::Key_C, Qt::ControlModifier);
             Test::key(w, Qt::Key_Right);
             Test::key(w, Qt::Key_V, Qt::ControlModifier);
         }},
        {"Backspace join of an empty line", withEmptyLine, 62,
         [](NBDocumentWindow* w) { Test::key(w, Qt::Key_Backspace); }},
        {"Delete join of an empty line", withEmptyLine, 61,
         [](NBDocumentWindow* w) { Test::key(w, Qt::Key_Delete); }},
        {"Return at a line's start", plain, 61,
         [](NBDocumentWindow* w) { Test::key(w, Qt::Key_Return); }},
        {"cut of a whole line", plain, 60,
         [](NBDocumentWindow* w) {
             Test::key(w, Qt::Key_Down, Qt::ShiftModifier);
             Test::key(w, Qt::Key_X, Qt::ControlModifier);
         }},
    };
    int opened = 0;
    for (const EditAbove& edit : edits) {
        SCOPED_TRACE(edit.name);
        QStringList lines;
        for (int n = 1; n < 60; ++n) lines << QString::number(n);
        lines << edit.tail;
        // The app opens once; each later document opens in a window of its own.
        const QString name = QStringLiteral("above%1.numbera").arg(++opened);
        NBDocumentWindow* window = nullptr;
        if (opened == 1) {
            window = openedWindow(lines, name);
        } else {
            writeDocumentFile(root() + "/" + name, lines);
            window = app()->documents().openDocument(root() + "/" + name);
        }
        ASSERT_NE(window, nullptr);
        window->resize(700, 420);
        window->show();
        QApplication::setActiveWindow(window);
        window->textView()->setFocus();
        pumpEventsFor(20);
        NBTextView* text = window->textView();
        NBTextViewController& controller = window->document().textViewController();
        const auto lastAnswer = [&] {
            QCoreApplication::processEvents();
            window->document().lineCollection()->finishPendingEvaluation();
            pumpEventsFor(10);
            return answerTexts(window->document())
                .value(text->document()->blockCount() - 1)
                .toStdString();
        };
        if (lastAnswer() != "122") {
            ADD_FAILURE() << "before the edit: " << lastAnswer();
            continue;
        }
        text->setTextCursor(QTextCursor(text->document()->findBlockByNumber(edit.caretLine - 1)));
        edit.keys(window);
        EXPECT_EQ(lastAnswer(), "122") << "after the edit";
        for (const char* press : {"undo", "redo", "undo", "redo"}) {
            if (press[0] == 'u')
                controller.undo();
            else
                controller.redo();
            EXPECT_EQ(lastAnswer(), "122") << "after the " << press;
        }
    }
}

}  // namespace
