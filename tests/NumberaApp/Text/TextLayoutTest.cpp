// The calculation text's layout against Qt's own rich-text layout: the same document laid out
// by each gives the same block rectangles, lines, document size, hit tests, caret movement and
// pixels, for a table of documents (margins, alignment, line heights, wrapping, inline objects,
// very long lines, right-to-left text, tabs) and through random edits, new widths and fonts.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "NBTextLayout.h"
#include "TextLayoutTestSupport.h"

namespace {

using namespace TextLayoutTesting;

// Paints the document through its layout onto a white image and returns it; samePixels compares
// two such images with QImage equality, so one differing pixel fails. The clip, caret position and
// selections go into the paint context unchanged.
QImage drawn(QTextDocument& document, const QRectF& clip, int caret,
             const QList<QAbstractTextDocumentLayout::Selection>& selections) {
    const QSizeF size = document.documentLayout()->documentSize();
    // The width is rounded up, and the height is capped at 3000 pixels so the very long cases stay
    // small; nothing below that height is compared.
    QImage image(qCeil(size.width()), qMin(qCeil(size.height()), 3000), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.cursorPosition = caret;
    context.selections = selections;
    document.documentLayout()->draw(&painter, context);
    return image;
}

// The same pixels, with a selection, a full-width highlight of a line and the caret.
::testing::AssertionResult samePixels(QTextDocument& qt, QTextDocument& ours) {
    // The last cursor position, because characterCount counts the closing paragraph separator:
    // "ab" has 3 characters, so end is 2.
    const int end = qt.characterCount() - 1;
    // Round 0 draws with an empty clip rectangle and the caret at a third of the text; round 1
    // clips to the middle third of the height and puts the caret at the end.
    for (int round = 0; round < 2; ++round) {
        QList<QAbstractTextDocumentLayout::Selection> theirs;
        QList<QAbstractTextDocumentLayout::Selection> mine;
        // The same two selections are built once per document, because a selection's cursor must
        // belong to the document being painted.
        for (auto [document, list] : {std::pair{&qt, &theirs}, std::pair{&ours, &mine}}) {
            QAbstractTextDocumentLayout::Selection selected;
            selected.cursor = QTextCursor(document);
            // The text is selected from a fifth to a half of its length: with end 100, positions
            // 20 to 50.
            selected.cursor.setPosition(end / 5);
            selected.cursor.setPosition(end / 2, QTextCursor::KeepAnchor);
            selected.format.setBackground(QColor(60, 110, 200));
            selected.format.setForeground(Qt::white);
            QAbstractTextDocumentLayout::Selection line;
            line.cursor = QTextCursor(document);
            // A collapsed cursor; with FullWidthSelection the whole line holding position end*3/4
            // is highlighted, not a range of characters.
            line.cursor.setPosition(end * 3 / 4);
            line.format.setBackground(QColor(240, 220, 250));
            line.format.setProperty(QTextFormat::FullWidthSelection, true);
            *list << line << selected;
        }
        const QSizeF size = qt.documentLayout()->documentSize();
        const QRectF clip =
            round == 0 ? QRectF() : QRectF(0, size.height() / 3, size.width(), size.height() / 3);
        const int caret = round == 0 ? end / 3 : end;
        // Both documents get the same clip, caret and list order, so only a difference between the
        // layouts can make the images differ.
        if (drawn(qt, clip, caret, theirs) != drawn(ours, clip, caret, mine))
            return ::testing::AssertionFailure() << "the pixels differ, clip " << round;
    }
    return ::testing::AssertionSuccess();
}

// One test document: its name, the page width it is laid out at, and the builder that fills it.
struct Case {
    const char* name;
    qreal width;
    Builder build;
};

// Each builder starts from an empty document and inserts through the cursor it is given; the first
// block already exists, so builders insert a block only before the second line onward.
std::vector<Case> cases() {
    std::vector<Case> all;
    all.push_back({"lines of a working document", 640, [](QTextCursor& cursor) {
                       for (int i = 0; i < 40; ++i) {
                           // Forty lines; each with i % 5 == 3 (i = 3, 8, 13, ...) is left empty.
                           if (i) cursor.insertBlock(paragraph());
                           cursor.insertText(i % 5 == 3 ? QString() : words(3 + i % 4, i));
                       }
                   }});
    // Nothing is inserted: the document keeps its single empty block.
    all.push_back({"one empty line", 640, [](QTextCursor&) {}});
    all.push_back({"empty lines", 300, [](QTextCursor& cursor) {
                       // Six inserted blocks after the existing one give seven empty lines.
                       for (int i = 0; i < 6; ++i) cursor.insertBlock(paragraph());
                   }});
    all.push_back({"wrapped lines", 300, [](QTextCursor& cursor) {
                       for (int i = 0; i < 12; ++i) {
                           if (i) cursor.insertBlock(paragraph());
                           // The word counts are 5, 14, 23, ... 104, so the later lines wrap more
                           // and more at 300.
                           cursor.insertText(words(5 + i * 9, i));
                       }
                   }});
    all.push_back({"a very long line", 500, [](QTextCursor& cursor) {
                       cursor.insertText("first");
                       cursor.insertBlock(paragraph());
                       // 16000 characters with no space between them, between two short lines and
                       // one of 4000 words.
                       cursor.insertText(QString("1+2*").repeated(4000));
                       cursor.insertBlock(paragraph());
                       cursor.insertText(words(4000, 3));
                       cursor.insertBlock(paragraph());
                       cursor.insertText("last");
                   }});
    all.push_back(
        {"long coloured sums", 380, [](QTextCursor& cursor) {
             // sum(n) gives n / 2 "1+" pairs and a closing "1"; the fourteen blocks cycle through
             // these seven texts twice, so the empty text gives two empty lines.
             const QString lines[] = {sum(3000),
                                      "total " + sum(900) + " = x",
                                      "12 + 3 " + sum(70) + " " + sum(200) + " note",
                                      sum(60) + "×" + sum(400),
                                      words(30, 2) + " " + sum(64) + " " + sum(65) + " " + sum(66),
                                      "",
                                      sum(5000)};
             for (int i = 0; i < 14; ++i) {
                 // Blocks 3, 7 and 11 are right-aligned.
                 if (i) cursor.insertBlock(paragraph(i % 4 == 3 ? Qt::AlignRight : Qt::AlignLeft));
                 cursor.insertText(lines[i % 7]);
             }
             // Every non-space character gets a format run of its own in its block's layout, so
             // these blocks carry formats that are not in the document.
             colourCharacters(*cursor.document());
         }});
    all.push_back({"alignments", 420, [](QTextCursor& cursor) {
                       // Alignments cycle every four lines, and the word counts 2, 22 and 42 cycle
                       // every three, so each alignment meets short and wrapped lines.
                       const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignRight,
                                                           Qt::AlignHCenter, Qt::AlignJustify};
                       for (int i = 0; i < 16; ++i) {
                           startLine(cursor, i, paragraph(alignments[i % 4]));
                           cursor.insertText(words(2 + (i % 3) * 20, i));
                       }
                   }});
    all.push_back({"margins and indents", 380, [](QTextCursor& cursor) {
                       for (int i = 0; i < 14; ++i) {
                           // The moduli differ, so the lines mix their settings; for i = 2:
                           // left-aligned, top margin 12, bottom 14, no left or right margin, no
                           // text indent, and indent 1.
                           QTextBlockFormat format =
                               paragraph(i % 3 ? Qt::AlignLeft : Qt::AlignRight);
                           format.setTopMargin((i % 4) * 6);
                           format.setBottomMargin((i % 3) * 7);
                           format.setLeftMargin(i % 2 ? 12 : 0);
                           format.setRightMargin(i % 5 ? 0 : 30);
                           format.setTextIndent(i % 3 == 1 ? 25 : 0);
                           format.setIndent(i % 7 == 2 ? 1 : 0);
                           startLine(cursor, i, format);
                           cursor.insertText(words(4 + i * 5, i));
                       }
                   }});
    all.push_back({"line heights", 360, [](QTextCursor& cursor) {
                       // Each height type is paired with its value and used twice over the ten
                       // lines, replacing the line distance of 1 that paragraph() sets.
                       const std::pair<int, qreal> heights[] = {
                           {QTextBlockFormat::SingleHeight, 0},
                           {QTextBlockFormat::ProportionalHeight, 150},
                           {QTextBlockFormat::FixedHeight, 30},
                           {QTextBlockFormat::MinimumHeight, 40},
                           {QTextBlockFormat::LineDistanceHeight, 4}};
                       for (int i = 0; i < 10; ++i) {
                           QTextBlockFormat format = paragraph();
                           format.setLineHeight(heights[i % 5].second, heights[i % 5].first);
                           startLine(cursor, i, format);
                           cursor.insertText(words(3 + i * 8, i));
                       }
                   }});
    all.push_back({"inline objects", 330, [](QTextCursor& cursor) {
                       for (int i = 0; i < 14; ++i) {
                           if (i) cursor.insertBlock(paragraph());
                           cursor.insertText(words(2 + i % 3, i) + " ");
                           // Lines get 1, 2 or 3 objects (i % 3 + 1), each followed by " + i " in
                           // a default character format so the text after an object does not take
                           // the object's format.
                           for (int k = 0; k <= i % 3; ++k) {
                               cursor.insertText(
                                   QString(QChar::ObjectReplacementCharacter),
                                   objectFormat(i % 2 ? QTextCharFormat::AlignMiddle
                                                      : QTextCharFormat::AlignBaseline,
                                                i % 7 == 6 ? 500 : 0));
                               cursor.insertText(QString(" + %1 ").arg(i), QTextCharFormat());
                           }
                           if (i % 4 == 1) cursor.insertText(words(30, i));
                       }
                   }});
    all.push_back({"mixed fonts", 400, [](QTextCursor& cursor) {
                       for (int i = 0; i < 10; ++i) {
                           if (i) cursor.insertBlock(paragraph());
                           cursor.insertText(words(3, i), QTextCharFormat());
                           QTextCharFormat big;
                           // The middle words grow from 10 to 37 points and alternate bold and
                           // normal, so one line holds text of different heights.
                           big.setFontPointSize(10 + i * 3);
                           big.setFontWeight(i % 2 ? QFont::Bold : QFont::Normal);
                           cursor.insertText(" " + words(2 + i, i + 1), big);
                           cursor.insertText(" " + words(i * 3, i + 2), QTextCharFormat());
                       }
                   }});
    all.push_back(
        {"right to left", 360, [](QTextCursor& cursor) {
             // Right-to-left letters mixed with digits and operators; odd lines repeat the first
             // text 1 + i times, even lines follow the second with left-to-right words.
             const QString hebrew = QString::fromUtf8("שלום עולם 12 + 3");
             const QString arabic = QString::fromUtf8("مرحبا بالعالم 4 * 5");
             for (int i = 0; i < 8; ++i) {
                 if (i) cursor.insertBlock(paragraph(i % 3 ? Qt::AlignLeft : Qt::AlignRight));
                 cursor.insertText(i % 2 ? hebrew.repeated(1 + i) : arabic + " " + words(i * 4, i));
             }
         }});
    all.push_back({"tabs", 420, [](QTextCursor& cursor) {
                       for (int i = 0; i < 6; ++i) {
                           if (i) cursor.insertBlock(paragraph());
                           // A single tab, two tabs in a row and a tab before the words, on every
                           // line.
                           cursor.insertText(QString("a\t%1\t\tb\t").arg(i) + words(i * 6, i));
                       }
                   }});
    // A page 40 wide, narrower than many of the words, with an object at the end of each line.
    all.push_back({"narrow", 40, [](QTextCursor& cursor) {
                       for (int i = 0; i < 6; ++i) {
                           if (i) cursor.insertBlock(paragraph());
                           cursor.insertText(words(4 + i, i));
                           cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                                             objectFormat(QTextCharFormat::AlignBaseline));
                       }
                   }});
    return all;
}

class TextLayoutAgainstQt : public ::testing::TestWithParam<Case> {};

TEST_P(TextLayoutAgainstQt, LaysOutAsQtDoes) {
    // qt() and ours() are the two documents compared, each built by the same builder at the same
    // width.
    LaidOutTwice documents(GetParam().build, GetParam().width);
    EXPECT_TRUE(sameGeometry(documents.qt(), documents.ours()));
    // Hit tests run every 3.7 down and every 8.51 (3.7 * 2.3) across; the steps are not whole
    // numbers, so the points fall at varying places inside glyphs.
    EXPECT_TRUE(sameHits(documents.qt(), documents.ours(), 3.7));
    EXPECT_TRUE(sameCaretMoves(documents.qt(), documents.ours(),
                               std::max(1, documents.qt().characterCount() / 400)));
    EXPECT_TRUE(samePixels(documents.qt(), documents.ours()));
}

TEST_P(TextLayoutAgainstQt, FollowsNewWidthsFontsAndMargins) {
    LaidOutTwice documents(GetParam().build, GetParam().width);
    // Wider, narrower, then back: 640 becomes 1088, then 384, then 640 again.
    for (qreal width : {GetParam().width * 1.7, GetParam().width * 0.6, GetParam().width}) {
        documents.change([&](QTextDocument& document) { document.setPageSize({width, -1}); });
        EXPECT_TRUE(sameGeometry(documents.qt(), documents.ours())) << width;
        // A coarser hit grid than the first test's, since it runs at three widths.
        EXPECT_TRUE(sameHits(documents.qt(), documents.ours(), 11.3)) << width;
    }
    documents.change([](QTextDocument& document) {
        // The default font goes to 21 points, which changes every line whose text has no size of
        // its own.
        QFont font = document.defaultFont();
        font.setPointSize(21);
        document.setDefaultFont(font);
    });
    EXPECT_TRUE(sameGeometry(documents.qt(), documents.ours()));
    // A margin of 9 moves every block and changes the document size.
    documents.change([](QTextDocument& document) { document.setDocumentMargin(9); });
    EXPECT_TRUE(sameGeometry(documents.qt(), documents.ours()));
    EXPECT_TRUE(samePixels(documents.qt(), documents.ours()));
}

// gtest needs parameter names made of letters, digits and underscores, so every other character is
// dropped: "one empty line" becomes "oneemptyline".
INSTANTIATE_TEST_SUITE_P(Documents, TextLayoutAgainstQt, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// Random edits made to both, each followed by the comparison: typing, Return, deleting across
// lines, pasting many lines, formats of lines and characters changed.
TEST(TextLayout, StaysWithQtThroughRandomEdits) {
    // Four seeds, each with its own generator, so a failure can be replayed; odd seeds use width
    // 420 and even seeds 260.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        LaidOutTwice documents(cases()[0].build, seed % 2 ? 420 : 260);
        for (int step = 0; step < 60; ++step) {
            // Measured before the edit: positions run from 0 to the last cursor position
            // inclusive, and kind 7 falls to the default case.
            const int length = documents.qt().characterCount() - 1;
            // All random numbers are drawn before the change, so the edit uses the same numbers
            // however often its function runs.
            const int at = std::uniform_int_distribution<int>(0, length)(random);
            const int kind = std::uniform_int_distribution<int>(0, 7)(random);
            const int other = std::uniform_int_distribution<int>(0, length)(random);
            const int count = std::uniform_int_distribution<int>(1, 12)(random);
            documents.change([&](QTextDocument& document) {
                QTextCursor cursor(&document);
                cursor.setPosition(at);
                switch (kind) {
                    case 0:
                        cursor.insertText(words(count, at));
                        break;
                    case 1:
                        cursor.insertBlock(paragraph());
                        break;
                    case 2:
                        // Removes the text between at and other, in either order; nothing is
                        // removed when they are equal.
                        cursor.setPosition(other, QTextCursor::KeepAnchor);
                        cursor.removeSelectedText();
                        break;
                    case 3: {
                        QString lines;
                        // 9 to 108 lines, each ending in "\n", which insertText turns into new
                        // blocks.
                        for (int i = 0; i < count * 9; ++i) lines += words(1 + i % 6, i) + "\n";
                        cursor.insertText(lines);
                        break;
                    }
                    case 4: {
                        QTextBlockFormat format =
                            paragraph(count % 2 ? Qt::AlignRight : Qt::AlignLeft);
                        // The format replaces the block's format, with a top margin of 0, 5 or 10.
                        format.setTopMargin(count % 3 * 5);
                        cursor.setBlockFormat(format);
                        break;
                    }
                    case 5:
                        cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                                          objectFormat(QTextCharFormat::AlignBaseline));
                        break;
                    case 6: {
                        // Merging keeps the selected text's other properties and sets sizes from
                        // 11 to 33 points over the range between at and other.
                        cursor.setPosition(other, QTextCursor::KeepAnchor);
                        QTextCharFormat bold;
                        bold.setFontPointSize(9 + count * 2);
                        cursor.mergeCharFormat(bold);
                        break;
                    }
                    default:
                        // One edit block: a line out, two in, as a paste over a selection.
                        cursor.beginEditBlock();
                        // At most 5 * count characters are taken, stopping at the end of the text.
                        cursor.setPosition(std::min(length, at + count * 5),
                                           QTextCursor::KeepAnchor);
                        cursor.removeSelectedText();
                        cursor.insertText(words(count, at) + "\n" + words(count * 3, at));
                        cursor.endEditBlock();
                        break;
                }
            });
            // ASSERT ends this seed at the first differing step, and the seed, step and edit kind
            // identify it.
            ASSERT_TRUE(sameGeometry(documents.qt(), documents.ours()))
                << "seed " << seed << ", step " << step << ", edit " << kind;
            // Hits and caret moves run only at steps 9, 19, ... 59, with coarse grids, and pixels
            // once per seed after all 60 edits.
            if (step % 10 == 9) {
                ASSERT_TRUE(sameHits(documents.qt(), documents.ours(), 13.1)) << step;
                ASSERT_TRUE(sameCaretMoves(documents.qt(), documents.ours(), 17)) << step;
            }
        }
        EXPECT_TRUE(samePixels(documents.qt(), documents.ours()));
    }
}

// Short lines a few pixels narrower, then as wide again, each time only the first line asked
// about: every line still holds its text, and none waits to be measured again.
TEST(TextLayout, ShortLinesKeepTheirHeightsThroughNarrowerAndWiderAgain) {
    LaidOutTwice documents(cases()[0].build, 640);
    ASSERT_TRUE(sameGeometry(documents.qt(), documents.ours()));
    // 8 narrower, back, 8 wider, back; a line that fitted at 640 may not fit at 632.
    for (const qreal width : {632.0, 640.0, 648.0, 640.0}) {
        documents.change([&](QTextDocument& document) { document.setPageSize({width, -1}); });
        // Only the first block is asked about, so the expectation below means the width change
        // left no block waiting for a later query.
        documents.ours().documentLayout()->blockBoundingRect(documents.ours().firstBlock());
        EXPECT_EQ(documents.layout().blocksToMeasure(), 0u) << width;
    }
    EXPECT_TRUE(sameGeometry(documents.qt(), documents.ours()));
}

// Asked about its blocks while an edit is reported, before it has laid the edit out (as the
// text's handlers of the report do), the layout answers from the heights it has and keeps them:
// after the edit every block is where Qt puts it, none waiting to be measured.
TEST(TextLayout, AskedWhileAnEditIsReportedItKeepsItsHeights) {
    LaidOutTwice documents(cases()[0].build, 420);
    ASSERT_TRUE(sameGeometry(documents.qt(), documents.ours()));
    int asked = 0;
    // This runs while our document reports each change: it queries the last block, a middle block,
    // a hit test and blockNumberAt(300) before the layout has handled the edit; asked counts the
    // reports.
    QObject::connect(&documents.ours(), &QTextDocument::contentsChange, [&](int, int, int) {
        QTextDocument& ours = documents.ours();
        ours.documentLayout()->blockBoundingRect(ours.lastBlock());
        ours.documentLayout()->blockBoundingRect(ours.findBlockByNumber(ours.blockCount() / 2));
        ours.documentLayout()->hitTest({30, 200}, Qt::FuzzyHit);
        documents.layout().blockNumberAt(300);
        ++asked;
    });
    // Three edits at block 7: two lines inserted, one character, then a Return.
    for (const QString& typed : {QString("12\n34\n"), QString("5"), QString("\n")}) {
        documents.change([&](QTextDocument& document) {
            QTextCursor cursor(document.findBlockByNumber(7));
            cursor.insertText(typed);
        });
        EXPECT_EQ(documents.layout().blocksToMeasure(), 0u) << typed.toStdString();
        EXPECT_TRUE(sameGeometry(documents.qt(), documents.ours())) << typed.toStdString();
    }
    documents.change([](QTextDocument& document) {
        QTextCursor cursor(document.findBlockByNumber(3));
        cursor.setPosition(document.findBlockByNumber(9).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });
    EXPECT_EQ(documents.layout().blocksToMeasure(), 0u);
    EXPECT_TRUE(sameGeometry(documents.qt(), documents.ours()));
    // One report for each of the four changes: three typed texts and the removal of blocks 3 to 8.
    EXPECT_EQ(asked, 4);
}

// A long text is measured when asked for, and between events; what is asked for is exact.
TEST(TextLayout, MeasuresALongTextWhenAskedFor) {
    const Builder build = [](QTextCursor& cursor) {
        QString text;
        // 5000 lines of 2 to 38 words (2 + i % 37).
        for (int i = 0; i < 5000; ++i) text += (i ? "\n" : "") + words(2 + i % 37, i);
        // In one edit, the caret put back at the start: a caret placed in a line lays out the
        // lines above it.
        cursor.beginEditBlock();
        cursor.insertText(text);
        cursor.endEditBlock();
        cursor.setPosition(0);
    };
    LaidOutTwice documents(build, 400);
    // Right after building, some blocks are still waiting to be measured.
    EXPECT_GT(documents.layout().blocksToMeasure(), 0u);
    // The last block's place is exact at once, every block above it measured for it; the views
    // hear of the size that holds it before the answer comes (a scroller scrolling there is not
    // held short by the estimated size).
    std::optional<QSizeF> reported;
    // Keeps the last size our layout reports, to check what views were told.
    QObject::connect(&documents.layout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                     [&](const QSizeF& size) { reported = size; });
    const QTextBlock last = documents.ours().lastBlock();
    // Asking for the last block's rectangle must measure every block above it to place it exactly.
    EXPECT_EQ(documents.ours().documentLayout()->blockBoundingRect(last),
              documents.qt().documentLayout()->blockBoundingRect(documents.qt().lastBlock()));
    EXPECT_EQ(documents.layout().blocksToMeasure(), 0u);
    ASSERT_TRUE(reported.has_value());
    // The reported size is already the final one, and it equals Qt's.
    EXPECT_EQ(*reported, documents.layout().documentSize());
    EXPECT_EQ(*reported, documents.qt().documentLayout()->documentSize());
    EXPECT_TRUE(sameGeometry(documents.qt(), documents.ours()));
    // A new width: blocks of one line that still fit keep their height; the others are
    // measured again, and every answer is Qt's.
    documents.change([](QTextDocument& document) { document.setPageSize({250, -1}); });
    // A very coarse grid, since the document is 5000 lines long.
    EXPECT_TRUE(sameHits(documents.qt(), documents.ours(), 97.3));
    EXPECT_TRUE(sameGeometry(documents.qt(), documents.ours()));
    // New formats over the whole text, one line of them taller: the lines keep their heights
    // until measured again, between events; then every answer is Qt's again.
    documents.change([](QTextDocument& document) {
        // Block 2500's layout gets a 30-point run over its first four characters, and it is noted
        // with noteFormatsOfItsOwn before the whole text is marked dirty.
        QTextLayout::FormatRange taller;
        taller.start = 0;
        taller.length = 4;
        taller.format.setFontPointSize(30);
        document.findBlockByNumber(2500).layout()->setFormats({taller});
        NBTextLayout::noteFormatsOfItsOwn(document.findBlockByNumber(2500));
        document.markContentsDirty(0, document.characterCount() - 1);
    });
    EXPECT_GT(documents.layout().blocksToMeasure(), 0u);
    QElapsedTimer clock;
    clock.start();
    // Measuring happens between events, so events are processed until no block waits or 20 seconds
    // pass.
    while (documents.layout().blocksToMeasure() > 0 && clock.elapsed() < 20000)
        QCoreApplication::processEvents();
    EXPECT_EQ(documents.layout().blocksToMeasure(), 0u);
    EXPECT_TRUE(sameGeometry(documents.qt(), documents.ours()));
}

// Blocks measured out of view are measured in layouts made for them and let go, but for those
// whose own layouts hold formats of their own (some taller): through random new widths, new
// formats and edits, the whole height measured so, before any block is asked about, is Qt's,
// and so is every block's place.
TEST(TextLayout, BlocksMeasuredOutOfViewHaveQtsHeights) {
    const Builder build = [](QTextCursor& cursor) {
        for (int i = 0; i < 400; ++i) {
            startLine(cursor, i, paragraph());
            cursor.insertText(words(1 + i * 11 % 23, i));
        }
    };
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::mt19937 random(seed);
        // A number from 0 to bound - 1, drawn from this seed's generator.
        const auto pick = [&](int bound) {
            return std::uniform_int_distribution<int>(0, bound - 1)(random);
        };
        LaidOutTwice documents(build, 300);
        ASSERT_TRUE(sameGeometry(documents.qt(), documents.ours()));
        for (int step = 0; step < 12; ++step) {
            // Drawn before the change: kind 0 sets a width from 140 to 539, kind 1 sizes three
            // characters of one block at 10 to 33 points, and kind 2 inserts words, with a Return
            // when size is odd.
            const int kind = pick(3);
            const qreal width = 140 + pick(400);
            const int block = pick(documents.qt().blockCount());
            const int size = 10 + pick(24);
            documents.change([&](QTextDocument& document) {
                if (kind == 0) {
                    document.setPageSize({width, -1});
                } else if (kind == 1) {
                    QTextLayout::FormatRange run;
                    run.start = 0;
                    run.length = 3;
                    run.format.setFontPointSize(size);
                    QTextBlock formatted = document.findBlockByNumber(block);
                    formatted.layout()->setFormats({run});
                    NBTextLayout::noteFormatsOfItsOwn(formatted);
                    // Only the formatted block's range is marked dirty.
                    document.markContentsDirty(formatted.position(), formatted.length());
                } else {
                    QTextCursor cursor(document.findBlockByNumber(block));
                    cursor.insertText(words(1 + size % 7, size) + (size % 2 ? "\n" : ""));
                }
            });
            QElapsedTimer clock;
            clock.start();
            // Waits for the background measuring and then compares the document size before any
            // block is asked about, so the height must come from that measuring alone.
            while (documents.layout().blocksToMeasure() > 0 && clock.elapsed() < 20000)
                QCoreApplication::processEvents();
            ASSERT_EQ(documents.layout().blocksToMeasure(), 0u) << seed << " " << step;
            ASSERT_EQ(documents.ours().documentLayout()->documentSize(),
                      documents.qt().documentLayout()->documentSize())
                << "seed " << seed << ", step " << step << ", kind " << kind;
        }
        // The full comparison runs only at the end of each seed.
        EXPECT_TRUE(sameGeometry(documents.qt(), documents.ours())) << "seed " << seed;
    }
}

}  // namespace
