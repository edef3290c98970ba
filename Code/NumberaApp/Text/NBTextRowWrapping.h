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

#include <QFont>
#include <QString>
#include <QTextOption>
#include <cstdint>
#include <vector>

class QPaintDevice;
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

// Whether a block's rows can be measured from its text in its one character format, without
// the colours over it: colours (the syntax colouring's only formats besides bold) leave each
// glyph as it is, but a layout of many runs shapes each run apart, so two characters on either
// side of a run's edge lose what the font does to them together (kerning, ligatures), and a
// glyph reaching past its advance (italics) is weighed at a row's end as the run it ends, which
// breaks rows elsewhere. The text alone then measures otherwise than the coloured block. A text
// of printable ASCII whose glyphs all end within their advances, and whose every pair of
// neighbours the font sets as it sets them apart, measures the same either way.
class NBTextAloneMeasuring {
  public:
    // False for a block with tokens, several formats, text being composed, runs that change the
    // font, characters beyond printable ASCII, glyphs reaching past their advances, or neighbours
    // the font sets together. Borrows the paint device the font is measured for (null: the
    // screen).
    bool measuresFromTextAlone(const QTextBlock& block, QPaintDevice* device);

  private:
    // Whether the font sets every pair of neighbours in the text as it sets them apart, and
    // none of its glyphs reaches past its advance.
    bool neighboursStandApart(const QString& text, const QFont& font, QPaintDevice* device);

    static constexpr int kFirst = 0x20;
    static constexpr int kCount = 0x7F - kFirst;
    // For the last font asked about: per pair of printable ASCII characters, 1 when set as
    // apart, 0 when not, -1 not yet known.
    QFont m_font;
    QPaintDevice* m_device = nullptr;
    bool m_haveFont = false;
    std::vector<int8_t> m_pairs;
    // Per printable ASCII character, 1 when its glyph reaches past its advance, 0 when not, -1
    // not yet known.
    std::vector<int8_t> m_overhangs;
};

#endif
