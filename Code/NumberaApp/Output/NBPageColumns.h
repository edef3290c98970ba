// How the columns of a page of the document share the paper's width, for every page made of
// it: printed, saved as PDF, previewed in the export sheet and set as RTF. The expressions keep
// at least two fifths of the text's width and never less than twenty characters; the answers'
// column is as wide as its widest answer where that leaves the expressions their room, and
// narrower otherwise, an answer too wide for it being set smaller (down to a third of its size,
// never below seven points) and, past that, wrapped. A font too large for the paper has the page
// laid out wider than the paper, and the whole page is scaled down to it. Widths are in the page's
// units (a point of paper for a pixel of the page).
#ifndef NUMBERA_APP_NB_PAGE_COLUMNS_H
#define NUMBERA_APP_NB_PAGE_COLUMNS_H

struct NBPageColumns {
    static constexpr double kExpressionShare = 0.4;
    static constexpr double kExpressionCharacters = 20;
    // An answer set smaller is never set below a third of the text's size, nor below seven
    // points on paper where the text is larger than that.
    static constexpr double kSmallestAnswer = 1.0 / 3;
    static constexpr double kLeastAnswerPoints = 7;

    // The width the page is laid out at: the paper's, or more for a font too large for it.
    double layoutWidth = 0;
    // The room of the answers' text.
    double answerWidth = 0;
    // The least share of its size an answer is set at.
    double smallestAnswer = kSmallestAnswer;

    // For paper of `width`, of which `overhead` is neither expression nor answer (insets,
    // line numbers, paddings), a text of `fontSize` whose characters are `characterWidth` wide
    // on average, and answers up to `widestAnswer` wide.
    static NBPageColumns forPaper(double width, double overhead, double fontSize,
                                  double characterWidth, double widestAnswer);
    // The paper's width for a page of this width: below 1 when the page is scaled down.
    double scaleFor(double paperWidth) const {
        return layoutWidth > paperWidth ? paperWidth / layoutWidth : 1;
    }
    // The size an answer `width` wide is set at, as a share of its own size: 1 when it fits,
    // never below smallestAnswer.
    double answerScale(double width) const;
    // Whether such an answer wraps even at the smallest size.
    bool answerWraps(double width) const { return width * smallestAnswer > answerWidth; }
};

#endif
