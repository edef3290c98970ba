/*
 * Computes the column split the header describes: the room the expressions keep, the answers'
 * width, and how small an answer too wide for it may be set.
 */
#include "NBPageColumns.h"

#include <algorithm>

NBPageColumns NBPageColumns::forPaper(double width, double overhead, double fontSize,
                                      double characterWidth, double widestAnswer) {
    const double leastExpression = kExpressionCharacters * std::max(characterWidth, 1.0);
    // The answers are not squeezed below the expressions' least width unless they are
    // narrower.
    const double answerNeed = std::clamp(widestAnswer, 0.0, leastExpression);
    // Example: characters 7 wide give the expressions 140; an answer of 200 needs 140 of it, so
    // 280 (not 140 / 0.6) must fit beside the overhead.
    const double neededRoom =
        std::max(answerNeed / (1 - kExpressionShare), leastExpression + answerNeed);
    NBPageColumns columns;
    columns.layoutWidth = std::max(width, overhead + neededRoom);
    const double room = columns.layoutWidth - overhead;
    const double expressions = std::max(kExpressionShare * room, leastExpression);
    columns.answerWidth = std::max(0.0, std::min(widestAnswer, room - expressions));
    const double onPaper = fontSize * columns.scaleFor(width);
    // Text of 12 points on paper lets an answer shrink to 7/12 of its size; with no size the third
    // set above stays.
    if (onPaper > 0)
        columns.smallestAnswer = std::clamp(kLeastAnswerPoints / onPaper, kSmallestAnswer, 1.0);
    return columns;
}

double NBPageColumns::answerScale(double width) const {
    if (width <= answerWidth || width <= 0) return 1;
    return std::max(smallestAnswer, answerWidth / width);
}
