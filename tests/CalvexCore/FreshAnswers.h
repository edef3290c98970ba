// A document's answers as the tests compare them (the value, "-" for an answer that is not a
// value, "(none)" for no answer), and those of the same texts read afresh into a new document.
#ifndef NUMBERA_TESTS_CORE_FRESH_ANSWERS_H
#define NUMBERA_TESTS_CORE_FRESH_ANSWERS_H

#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "NCLineCollection.h"
#include "UnitsFileTestSupport.h"

inline std::string answerOf(NCLine& line) {
    std::shared_ptr<NCResult> result = line.result();
    if (!result) return "(none)";
    if (result->resultType() != NCResultTypeValue) return "-";
    return utf8(result->decimalValue(10));
}

inline std::vector<std::string> answersOf(NCLineCollection& lines) {
    std::vector<std::string> answers;
    for (uint64_t i = 0; i < lines.countOfLines(); ++i)
        answers.push_back(answerOf(*lines.lineAtIndex(i)));
    return answers;
}

inline std::vector<std::string> freshAnswers(const std::vector<std::u16string>& texts) {
    NCLineCollection lines(sharedRealEnvironment());
    lines.beginBatchUpdate();
    for (const auto& text : texts) lines.addLine(NCLine::lineWithExpressionString(text));
    lines.endBatchUpdate();
    return answersOf(lines);
}

#endif
