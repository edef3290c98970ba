// Rows of a block wrapped as Qt wraps them at word boundaries, or anywhere when a word is wider
// than its row, at a cost that follows the text's length; and whether a block's rows can be
// measured from its text alone.
//
// Qt finds a row's first word to its end before it breaks it anywhere, so every row of a line
// that is one long word (digits and signs without a space) measures the rest of the line: the
// square of its length. A row that starts in a word longer than its own row holds is broken
// anywhere at once, which is where Qt breaks it; every other row is Qt's own.
#ifndef NUMBERA_APP_NB_TEXT_ROW_WRAPPING_H
#define NUMBERA_APP_NB_TEXT_ROW_WRAPPING_H

#include <QString>
#include <QTextOption>
#include <vector>

class QTextBlock;
class QTextLayout;
class QTextLine;

class NBTextRowWrapping {
  public:
    // Borrows the layout (its text option is the one the rows go by) and the block's text.
    NBTextRowWrapping(QTextLayout* layout, const QString& text);
    // Lays the line out at the width, as QTextLine::setLineWidth does in the layout's own wrap
    // mode.
    void setLineWidth(QTextLine& line, qreal width);

  private:
    // The first place after `from` where a word may end: a break the line-breaking rules allow,
    // a space, or any character they treat apart (tokens, letters beyond ASCII). More places
    // than Qt's only cost a row laid out twice; none fewer.
    int wordEnd(int from);

    QTextLayout* m_layout;
    const QString& m_text;
    bool m_stopsFound = false;
    std::vector<int> m_stops;
};

// Whether the block's rows measured from its text in its one character format, without the
// colours over it, have its heights and widths: colours (the syntax colouring's only formats
// besides bold) leave every glyph where it is, and a layout of many runs of them shapes each
// run apart. False for a block with tokens, several formats, text being composed, or runs that
// change the font.
bool NBBlockMeasuresFromTextAlone(const QTextBlock& block);

#endif
