// What the user sees of a document against what its saved file holds. The window's side is what
// Edit ▸ Copy Expressions & Results and Copy Results give for all its lines; the file's side is
// what the previewer reads from the file, each line's expression and answer. They agree when
// every line reads the same in both and has the same answer.
#ifndef NUMBERA_TESTS_NUMBERA_DOCUMENT_AGREEMENT_H
#define NUMBERA_TESTS_NUMBERA_DOCUMENT_AGREEMENT_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Desktop {

// The window's copies, one entry per line.
struct ShownDocument {
    std::vector<std::string> expressionsAndResults;
    std::vector<std::string> results;
};

// One line as the previewer reads it from the file.
struct FileLine {
    std::string expression;
    std::string answer;
};

// The previewer's comma-separated lines: each a quoted expression and a quoted answer, a quote
// inside a field doubled. None for text that is not such lines (the previewer's error).
std::optional<std::vector<FileLine>> fileLinesFromCSV(const std::string& csv);

// The lines of a copy: the text split at its line breaks (an empty text is one empty line).
std::vector<std::string> copiedLines(const std::string& text);

// The lines' texts as a saved document file stores them, in order: a reference as its token
// ("(___rel_line(-1))"), the file's escapes read back. None when the file cannot be read.
std::optional<std::vector<std::string>> storedExpressions(const std::string& path);

// The texts of a document's lines with their references ("(___rel_line(-3))" to the line three
// above, "(___abs_line(2))" to the third line) naming the same lines after the lines moved:
// `place` answers the new index of the line at an old one. Each text keeps its old index.
std::vector<std::string> withReferencesFollowing(const std::vector<std::string>& lines,
                                                 const std::function<long(long)>& place);

// Empty when the window and the file agree; else each line that differs, both ways. An empty
// last line, which selecting all leaves out of the window's copies, is not asked for; a
// reference typed by line number that the window still shows as typed reads as what its token
// would show.
std::string disagreement(const ShownDocument& shown, const std::vector<FileLine>& file);

}  // namespace Desktop

#endif
