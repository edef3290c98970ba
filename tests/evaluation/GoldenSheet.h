// A golden sheet: a document's lines with the answers the answer column shows for them, as
// plain text a reviewer reads and diffs. One line of the sheet is one line of the document:
//
//     EXPRESSION<TAB>ANSWER[<TAB>known failure: REASON]
//
// EXPRESSION is the line's text as the document stores it (a reference to the line above is
// "(___rel_line(-1))", a reference typed as a word stays "line3"); ANSWER is the column's text
// in the default settings, unit and format included, an exponent written after "^"
// ("1.5×10^5"); a line the column shows no answer for has no ANSWER and no tab. Inside a field
// a backslash, tab, carriage return or line break is written "\\", "\t", "\r" or "\n", so the
// first tab always ends the expression. The third field marks a line whose answer is known to
// be wrong: ANSWER is then the right answer, and the reason says why it is not given yet.
#ifndef NUMBERA_TESTS_EVALUATION_GOLDEN_SHEET_H
#define NUMBERA_TESTS_EVALUATION_GOLDEN_SHEET_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NCLine;
class NCLineCollection;
class NSAttributedString;

namespace GoldenSheet {

inline constexpr const char* kExtension = ".sheet";
inline constexpr const char* kKnownFailureMark = "known failure: ";

struct Line {
    std::string expression;
    std::optional<std::string> answer;
    // Set for a line marked as a known failure: why its answer is not the right one yet.
    std::optional<std::string> knownFailure;

    friend bool operator==(const Line&, const Line&) = default;
};

// The answer column's text of the line as plain text (UTF-8): an error's message, a value as
// the column draws it with a raised exponent written after "^"; none where the column shows
// nothing.
std::optional<std::string> shownAnswer(NCLine& line);
// An answer as the column draws it, as plain text: a raised run written after "^".
std::string plainAnswer(const NSAttributedString& shown);

// The lines of a document with what the column shows for each.
std::vector<Line> linesOf(NCLineCollection& collection);

// A document of these expressions, evaluated, its lines formatted as a new document's are in
// the application's default settings.
std::shared_ptr<NCLineCollection> documentOf(const std::vector<Line>& lines);

// The sheet's text of the lines, and the lines of a sheet's text. A line that cannot be read
// (an unknown escape, a third field without the mark, more than three fields) is refused with
// its number in `failure`.
std::string write(const std::vector<Line>& lines);
std::vector<Line> read(const std::string& text, std::string* failure);

// The whole file; none, with the reason, when it cannot be read or written.
std::optional<std::string> readFile(const std::string& path, std::string* failure);
bool writeFile(const std::string& path, const std::string& text, std::string* failure);

}  // namespace GoldenSheet

#endif
