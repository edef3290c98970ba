// The calculation text's layout against Qt's own through new widths: heights kept for lines
// that still fit, blocks measured from their text alone, long coloured lines, with edits
// between; every block where Qt puts it.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <random>

#include "TextLayoutTestSupport.h"

namespace {

using namespace TextLayoutTesting;

// Long lines of numbers and signs, some of them in words, each character coloured, among many
// short lines: measured only (as a long text is between events) and then laid out to be drawn,
// at several widths, every block is where Qt puts it and its rows are Qt's.
TEST(TextLayout, WrapsLongColouredSumsAsQtDoes) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::mt19937 random(seed);
        QStringList lines;
        for (int i = 0; i < 1200; ++i) {
            if (i % 40 != 7) {
                lines << words(2 + i % 5, i);
                continue;
            }
            QString line;
            const int pieces = std::uniform_int_distribution<int>(1, 6)(random);
            for (int k = 0; k < pieces; ++k) {
                const int kind = std::uniform_int_distribution<int>(0, 4)(random);
                const int size = std::uniform_int_distribution<int>(1, 1500)(random);
                if (kind == 0) line += words(1 + size % 9, size);
                if (kind == 1) line += sum(size);
                if (kind == 2) line += sum(size % 130);
                if (kind == 3) line += QString::fromUtf8("√") + sum(size / 3);
                if (kind == 4) line += "(" + sum(size / 2) + ")*2";
                line += QString(" ").repeated(k % 3);
            }
            lines << line;
        }
        const Builder build = [&](QTextCursor& cursor) {
            cursor.beginEditBlock();
            cursor.insertText(lines.join('\n'));
            cursor.endEditBlock();
            cursor.setPosition(0);
            colourCharacters(*cursor.document());
        };
        const qreal width = seed == 1 ? 300 : seed == 2 ? 520 : 90;
        LaidOutTwice documents(build, width);
        EXPECT_GT(documents.layout().blocksToMeasure(), 0u) << seed;
        // The last block's place needs every block above it measured.
        EXPECT_EQ(
            documents.ours().documentLayout()->blockBoundingRect(documents.ours().lastBlock()),
            documents.qt().documentLayout()->blockBoundingRect(documents.qt().lastBlock()))
            << seed;
        EXPECT_TRUE(sameGeometry(documents.qt(), documents.ours())) << seed;
        documents.change([&](QTextDocument& document) { document.setPageSize({width * 1.4, -1}); });
        documents.layout().layOutAll();
        EXPECT_TRUE(samePlacesFromBelow(documents.qt(), documents.ours())) << seed;
        EXPECT_TRUE(sameGeometry(documents.qt(), documents.ours())) << seed;
    }
}

// New widths one after another, a few pixels either way (the line-number column gaining or losing
// a digit) or many, with edits and only part of the text asked about between them: a block keeps
// its height through a second new width after the first one cleared its lines, and every block
// is where Qt puts it, with Qt's lines. (No inline objects: the boxes here take their size from
// their place, which an edit above them changes without telling either layout.)
TEST(TextLayout, FollowsNewWidthsBackAndForth) {
    const Builder build = [](QTextCursor& cursor) {
        const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
        for (int i = 0; i < 70; ++i) {
            startLine(cursor, i, paragraph(alignments[i % 3]));
            cursor.insertText(words(1 + i * 7 % 19, i));
        }
    };
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        qreal width = 310;
        LaidOutTwice documents(build, width);
        for (int step = 0; step < 40; ++step) {
            const int kind = std::uniform_int_distribution<int>(0, 3)(random);
            const qreal delta = kind == 0 ? 8
                                : kind == 1
                                    ? -8
                                    : std::uniform_real_distribution<qreal>(-90, 90)(random);
            for (const qreal change : {delta, -delta * (kind == 3 ? 0.5 : 1.0)}) {
                width = std::round(std::clamp(width + change, 120.0, 640.0));
                documents.change([&](QTextDocument& document) {
                    document.setPageSize({width, -1});
                });
                // Qt's layout finished at once (an edit while it lays out a new width in steps
                // leaves it without the lines of the block the edit starts); of ours, only a
                // block somewhere in the text asked about, and the blocks above it.
                documents.qt().documentLayout()->documentSize();
                QTextDocument& ours = documents.ours();
                const int asked =
                    std::uniform_int_distribution<int>(0, ours.blockCount() - 1)(random);
                ours.documentLayout()->blockBoundingRect(ours.findBlockByNumber(asked));
            }
            if (step % 4 == 3) {
                const int length = documents.qt().characterCount() - 1;
                const int at = std::uniform_int_distribution<int>(0, length)(random);
                const int count = std::uniform_int_distribution<int>(1, 9)(random);
                documents.change([&](QTextDocument& document) {
                    QTextCursor cursor(&document);
                    cursor.setPosition(at);
                    if (count % 2)
                        cursor.insertText(words(count, at));
                    else
                        cursor.insertBlock(paragraph());
                });
            }
            ASSERT_TRUE(samePlacesFromBelow(documents.qt(), documents.ours()))
                << "seed " << seed << ", step " << step << ", width " << width;
            ASSERT_TRUE(sameGeometry(documents.qt(), documents.ours()))
                << "seed " << seed << ", step " << step << ", width " << width;
            if (step % 10 == 9) {
                ASSERT_TRUE(sameHits(documents.qt(), documents.ours(), 11.3)) << step;
                ASSERT_TRUE(sameCaretMoves(documents.qt(), documents.ours(), 17)) << step;
            }
        }
    }
}

// Lines of every kind the text-alone measuring and the kept heights meet: long coloured lines of
// numbers and signs, of words whose letters the font sets closer together (kerning), of signs
// beyond ASCII, with bold characters, in italics, among short lines; measured first without
// wrapping (no width yet), then only measured at widths back and forth, none at all (no wrapping)
// and some narrower than a word, with edits between. Each block is where the heights above it put
// it, as Qt puts it, before any of them is laid out again; then its lines are Qt's.
TEST(TextLayout, KeepsOnlyHeightsQtGivesThroughWidthsAndEdits) {
    const QString pieces[] = {sum(400),
                              "AVATAR Type Toyota WAVY Ly " + sum(90),
                              words(40, 3),
                              QString::fromUtf8("√") + sum(300) + QString::fromUtf8("×2"),
                              "To " + sum(64) + " Ta " + sum(200) + " Vy",
                              "12 + 3",
                              "",
                              words(3, 1)};
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::mt19937 random(seed);
        const auto pick = [&](int from, int to) {
            return std::uniform_int_distribution<int>(from, to)(random);
        };
        QStringList lines;
        for (int i = 0; i < 120; ++i) {
            QString line;
            for (int k = pick(1, 3); k > 0; --k) line += pieces[pick(0, 7)] + (k > 1 ? " " : "");
            lines << (i % 3 ? words(1 + i % 6, i) : line);
        }
        const Builder build = [&](QTextCursor& cursor) {
            cursor.insertText(lines.join('\n'));
            // Every fourth line in italics, whose glyphs reach past their advances.
            QTextCharFormat italic;
            italic.setFontItalic(true);
            for (QTextBlock block = cursor.document()->begin(); block.isValid();
                 block = block.next()) {
                if (block.blockNumber() % 4 != 1) continue;
                QTextCursor line(block);
                line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                line.mergeCharFormat(italic);
            }
            cursor.setPosition(0);
            colourCharacters(*cursor.document());
        };
        qreal width = pick(60, 700);
        LaidOutTwice documents(build, width);
        documents.qt().documentLayout()->documentSize();
        for (int step = 0; step < 24; ++step) {
            const int kind = pick(0, 5);
            if (kind <= 2) {
                width = kind == 0   ? std::max<qreal>(40, width + pick(-12, 12))
                        : kind == 1 ? pick(40, 900)
                                    : (width < 0 ? pick(30, 70) : -1);
                documents.change([&](QTextDocument& document) {
                    document.setPageSize({width, -1});
                });
            } else {
                const int number = pick(0, documents.qt().blockCount() - 1);
                const int piece = pick(0, 7);
                documents.change([&](QTextDocument& document) {
                    QTextBlock block = document.findBlockByNumber(number);
                    QTextCursor cursor(block);
                    cursor.setPosition(block.position() + block.length() / 2);
                    if (kind == 3) {
                        cursor.insertText(pieces[piece]);
                    } else if (kind == 4) {
                        cursor.insertBlock(paragraph());
                        colourCharacters(cursor.block());
                    } else {
                        cursor.setPosition(block.position() + block.length() / 4,
                                           QTextCursor::KeepAnchor);
                        cursor.removeSelectedText();
                    }
                    colourCharacters(block);
                    const QTextBlock last = cursor.block();
                    document.markContentsDirty(block.position(),
                                               last.position() + last.length() - block.position());
                });
            }
            // Qt's layout finished at once (an edit while it lays out in steps leaves it without
            // the lines of the block the edit starts); ours only measured, as between events,
            // some steps only a block asked about.
            documents.qt().documentLayout()->documentSize();
            if (step % 3 == 2) {
                QTextDocument& ours = documents.ours();
                ours.documentLayout()->blockBoundingRect(
                    ours.findBlockByNumber(pick(0, ours.blockCount() - 1)));
                continue;
            }
            documents.layout().layOutAll();
            ASSERT_TRUE(samePlacesFromBelow(documents.qt(), documents.ours()))
                << "seed " << seed << ", step " << step << ", width " << width;
            if (step % 6 == 4) {
                ASSERT_TRUE(sameGeometry(documents.qt(), documents.ours()))
                    << "seed " << seed << ", step " << step << ", width " << width;
            }
        }
    }
}

}  // namespace
