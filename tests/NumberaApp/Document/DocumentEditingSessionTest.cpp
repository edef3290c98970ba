// Long sessions of real key and clipboard edits in a document window, drawn at random from a
// seed: after every edit the document's lines must be the text's blocks and every answer must
// be the answer a document freshly read with that text shows.
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <deque>
#include <random>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBTextViewMetrics.h"
#include "QtSettings.h"
#include "TestCaseNames.h"

namespace {

// Each seed's session runs this many random edits, and every edit is followed by three checks, so
// a failure names both the seed and the index of the edit that broke.
constexpr int kEditsPerSession = 400;

// Parameterised on the seed: a seed always replays the same edits, so a failing session can be
// reproduced from the seed printed in its message alone.
class EditingSession : public AppTest, public ::testing::WithParamInterface<unsigned> {
  protected:
    std::mt19937 m_random{GetParam()};
    // Holds only the latest edits (see note), which is what each failure message prints after the
    // seed and edit index.
    std::deque<std::string> m_transcript;

    // Returns a uniform integer in [0, n-1], or 0 when n is zero or negative, so callers may pass
    // an empty range without breaking the distribution's a <= b precondition; for example,
    // below(1) and below(0) are both always 0.
    int below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // Builds 1 to maxLength characters drawn from the alphabet: below(maxLength) gives
    // 0..maxLength-1 and one is added, so someText(4) yields 1 to 4 characters and is never empty.
    QString someText(int maxLength) {
        static const QString alphabet = QStringLiteral("0123456789+-*/ ().x=ab%^");
        QString text;
        const int length = 1 + below(maxLength);
        for (int i = 0; i < length; ++i) text += alphabet[below(static_cast<int>(alphabet.size()))];
        return text;
    }

    // Appends the entry and drops the oldest once more than 12 are held, so the transcript is a
    // sliding window of the most recent edits.
    void note(const std::string& entry) {
        m_transcript.push_back(entry);
        if (m_transcript.size() > 12) m_transcript.pop_front();
    }

    std::string transcript() const {
        std::string all;
        for (const std::string& entry : m_transcript) all += "\n  " + entry;
        return all;
    }

    // characterCount includes the final paragraph separator, hence the -1. For the text "ab",
    // characterCount is 3 and length is 2, so start lies in 0..2 and count in 0..2-start, and the
    // range never runs past the text's end.
    void placeCaret(NBTextView* text, bool select) {
        const int length = text->document()->characterCount() - 1;
        const int start = below(length + 1);
        const int count = select ? below(length - start + 1) : 0;
        text->setSelectedRange({static_cast<uint64_t>(start), static_cast<uint64_t>(count)});
        note("select " + std::to_string(start) + "+" + std::to_string(count));
    }

    void key(NBTextView* text, Qt::Key key, Qt::KeyboardModifiers modifiers, const char* name) {
        QTest::keyClick(text, key, modifiers);
        note(name);
    }

    // Picks one of 11 cases uniformly. Typing takes cases 0 and 1, so it is twice as likely as
    // each other edit, and 10 falls through to default.
    void edit(NBTextView* text) {
        switch (below(11)) {
            case 0:
            case 1: {
                if (below(2)) placeCaret(text, false);
                const QString typed = someText(4);
                QTest::keyClicks(text, typed);
                note("type \"" + typed.toStdString() + "\"");
                break;
            }
            case 2:
                if (below(2)) placeCaret(text, false);
                key(text, Qt::Key_Return, Qt::NoModifier, "Return");
                break;
            case 3: {
                // Backspace at the start of a line joins it to the line above.
                const int blocks = text->document()->blockCount();
                // The block index runs from 0 to blockCount-1. Block 0 puts the caret at position
                // 0, where Backspace has no line above to join.
                const QTextBlock block = text->document()->findBlockByNumber(below(blocks));
                text->setSelectedRange({static_cast<uint64_t>(block.position()), 0});
                key(text, Qt::Key_Backspace, Qt::NoModifier, "Backspace at line start");
                break;
            }
            case 4:
                placeCaret(text, false);
                key(text, Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace");
                break;
            case 5:
                placeCaret(text, true);
                key(text, Qt::Key_X, Qt::ControlModifier, "cut");
                break;
            case 6: {
                // One paste in three replaces a selection; the other two insert at a bare caret.
                placeCaret(text, below(3) == 0);
                QString pasted;
                const int lines = 1 + below(4);
                // Line ends are drawn from CRLF, CR and LF, so each kind of break that pasting
                // must turn into one block per line gets exercised.
                const char* const breaks[] = {"\r\n", "\r", "\n"};
                for (int i = 0; i < lines; ++i) {
                    if (i) pasted += QString::fromLatin1(breaks[below(3)]);
                    pasted += someText(6);
                }
                // The clipboard is set right before Ctrl+V, so the paste always inserts this text
                // rather than whatever an earlier cut left there.
                QApplication::clipboard()->setText(pasted);
                QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
                note("paste \"" + pasted.toStdString() + "\"");
                break;
            }
            case 7: {
                placeCaret(text, true);
                const QString typed = someText(3);
                QTest::keyClicks(text, typed);
                note("type over selection \"" + typed.toStdString() + "\"");
                break;
            }
            case 8:
                // Undo and redo act on whatever earlier cases did, typing-aid insertions included,
                // so the document's lines must also follow text the user never typed.
                key(text, Qt::Key_Z, Qt::ControlModifier, "undo");
                break;
            case 9:
                key(text, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "redo");
                break;
            default:
                // Half the time a selection is deleted; otherwise Delete or Backspace removes one
                // character beside a caret, which may be at either end of the text.
                placeCaret(text, below(2) == 0);
                key(text, below(2) ? Qt::Key_Delete : Qt::Key_Backspace, Qt::NoModifier,
                    "Delete or Backspace");
                break;
        }
        // Normalisation of pasted text follows its edit.
        QCoreApplication::processEvents();
    }
};

TEST_P(EditingSession, EveryEditKeepsTheLinesAndAnswersInStepWithTheText) {
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    // With every typing aid on: spaced operators, closing brackets and references to the
    // line above become part of the edits.
    for (const char* aid : {"NBAddSpacesAroundOperators", "NBAddClosingBracket",
                            "NBAddClosingQuotationMarks", "NBAddTokenToNewLine"})
        settings().setObject(aid, true);
    NBAppController& app = launch();
    // If launch left no document open, one is created so that front() has a window to return.
    if (app.documents().documents().empty()) app.documents().newDocument();
    NBDocumentWindow* window = app.documents().documents().front();
    NBTextView* text = window->textView();
    NBDocumentController& document = window->document();
    QApplication::clipboard()->setText("12\n3*4");

    for (int edits = 0; edits < kEditsPerSession; ++edits) {
        edit(text);
        // Three invariants after each edit: the controller's lines equal the view's blocks one for
        // one, the answers equal those of a document freshly read from the same blocks (so no
        // answer is stale), and the metrics mirror holds the view's text.
        const QStringList blocks = blockTexts(*text);
        ASSERT_EQ(lineTexts(document), blocks)
            << "seed " << GetParam() << " after edit " << edits << ":" << transcript();
        FreshDocument fresh(blocks);
        ASSERT_EQ(answerTexts(document), answerTexts(fresh.document()))
            << "seed " << GetParam() << " after edit " << edits << ":" << transcript();
        // toRawText separates blocks with U+2029, Qt's paragraph separator, which is replaced by
        // '\n' so it can be compared with the mirror's string.
        ASSERT_EQ(text->metricsInfo()->mirror().string(),
                  text->document()->toRawText().replace(QChar(0x2029), u'\n').toStdU16String())
            << "seed " << GetParam() << " after edit " << edits << ":" << transcript();
    }
    saveScreenshot(window, QString("document-window-editing-session-%1").arg(GetParam()));
}

// Four seeds, each run as its own test case and named "seed N" by casesNamedBy.
INSTANTIATE_TEST_SUITE_P(Seeds, EditingSession, ::testing::Values(1u, 2u, 3u, 4u),
                         casesNamedBy([](unsigned seed) {
                             return "seed " + std::to_string(seed);
                         }));

}  // namespace
