// The direction of each line as the text view draws it: a line whose first letter is written
// right to left reads right to left and is drawn from the right edge, every other line left to
// right from the left edge, whether the line came with the file, was typed or was pasted.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBAppController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "TestCaseNames.h"

namespace {

// Where a line is drawn, as the user sees it: from the left edge or against the right one.
enum class Drawn { fromLeft, fromRight };

std::vector<Drawn> drawnDirections(NBDocumentWindow& window) {
    QTextDocument* text = window.textView()->document();
    std::vector<Drawn> lines;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        // Asking for the block's place lays the text out down to it.
        const double width = text->documentLayout()->blockBoundingRect(block).width();
        const QTextLine line = block.layout()->lineAt(0);
        const bool rightToLeft = block.layout()->textOption().textDirection() == Qt::RightToLeft;
        const QRectF drawn = line.naturalTextRect();
        // The drawn text sits against the edge its direction starts from.
        const bool againstRight = drawn.left() > width / 2;
        EXPECT_EQ(rightToLeft, againstRight) << block.text().toStdString();
        lines.push_back(rightToLeft ? Drawn::fromRight : Drawn::fromLeft);
    }
    return lines;
}

class TextDirection : public AppTest {
  protected:
    NBDocumentWindow* openedWindow(const QStringList& lines) {
        const QString path = root() + "/lines.numbera";
        writeDocumentFile(path, lines);
        settings().setObject("NBShowWelcomeWindowOnLaunch", false);
        NBAppController& app = launch({path});
        EXPECT_EQ(app.documents().documents().size(), 1u);
        if (app.documents().documents().empty()) return nullptr;
        NBDocumentWindow* window = app.documents().documents().front();
        window->resize(700, 420);
        window->show();
        QApplication::setActiveWindow(window);
        window->textView()->setFocus();
        QCoreApplication::processEvents();
        return window;
    }
    // A new line after the last one, its text typed or pasted.
    static void addLine(NBDocumentWindow& window, const QString& text, bool pasted) {
        QTextCursor end(window.textView()->document());
        end.movePosition(QTextCursor::End);
        window.textView()->setTextCursor(end);
        QTest::keyClick(window.textView(), Qt::Key_Return);
        if (pasted) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(window.textView(), Qt::Key_V, Qt::ControlModifier);
        } else {
            // Key by key, each bringing its character as a keyboard of its script does.
            for (const QChar c : text) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(window.textView(), &press);
                QApplication::sendEvent(window.textView(), &release);
            }
        }
        pumpEventsFor(50);
    }
};

TEST_F(TextDirection, LinesOfAFileStartingWithARightToLeftLetterAreDrawnFromTheRight) {
    NBDocumentWindow* window = openedWindow(
        {"1+2", QString::fromUtf8("שלום עולם"), "3*4", QString::fromUtf8("12 + مرحبا"), "a note"});
    ASSERT_TRUE(window);
    EXPECT_EQ(drawnDirections(*window),
              std::vector<Drawn>({Drawn::fromLeft, Drawn::fromRight, Drawn::fromLeft,
                                  Drawn::fromRight, Drawn::fromLeft}));
}

TEST_F(TextDirection, AFileWithoutRightToLeftLettersIsDrawnFromTheLeft) {
    NBDocumentWindow* window = openedWindow({"1+2", "", "a note", "3*4"});
    ASSERT_TRUE(window);
    EXPECT_EQ(drawnDirections(*window), std::vector<Drawn>(4, Drawn::fromLeft));
}

struct AddedLine {
    const char* text;
    bool pasted;
    Drawn drawn;
};

void PrintTo(const AddedLine& line, std::ostream* out) {
    *out << '"' << line.text << '"' << (line.pasted ? " pasted" : " typed");
}

class AddedLineDirection : public TextDirection, public ::testing::WithParamInterface<AddedLine> {};

TEST_P(AddedLineDirection, TheNewLineTakesTheDirectionOfItsFirstLetterAndTheOthersKeepTheirs) {
    NBDocumentWindow* window = openedWindow({"1+2", "3*4"});
    ASSERT_TRUE(window);
    addLine(*window, QString::fromUtf8(GetParam().text), GetParam().pasted);
    EXPECT_EQ(drawnDirections(*window),
              std::vector<Drawn>({Drawn::fromLeft, Drawn::fromLeft, GetParam().drawn}));
    // A left-to-right line typed after it is drawn from the left still.
    addLine(*window, "5*6", false);
    EXPECT_EQ(drawnDirections(*window), std::vector<Drawn>({Drawn::fromLeft, Drawn::fromLeft,
                                                            GetParam().drawn, Drawn::fromLeft}));
}

INSTANTIATE_TEST_SUITE_P(Lines, AddedLineDirection,
                         ::testing::Values(AddedLine{"שלום", false, Drawn::fromRight},
                                           AddedLine{"שלום", true, Drawn::fromRight},
                                           AddedLine{"7 + مرحبا", true, Drawn::fromRight},
                                           AddedLine{"7 + word", false, Drawn::fromLeft}),
                         casesNamedBy([](const AddedLine& c) {
                             return std::string(c.text) + (c.pasted ? " pasted" : " typed");
                         }));

}  // namespace
