// Written files read back as other programs read them: XML by Python's parser (expat, not the
// libxml2 the program writes with) and JSON by Python's strict one; and the awkward texts that
// files must carry or refuse cleanly: control characters, NUL, halves of surrogate pairs, the
// two characters no XML file may hold, and the end of a CDATA section.
#ifndef NUMBERA_TESTS_SUPPORT_INDEPENDENT_READER_H
#define NUMBERA_TESTS_SUPPORT_INDEPENDENT_READER_H

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace IndependentReader {

// None when the file is well-formed XML; else what the parser said (or that python3, from
// Debian's python3 package, is missing).
std::optional<std::string> xmlProblem(const std::string& path);
// The same for a JSON file read strictly (UTF-8, no lone halves of surrogate pairs).
std::optional<std::string> jsonProblem(const std::string& path);
// The same for an HTML page in `encoding` ("utf-16" with its byte-order mark, "utf-8"): it
// decodes strictly, holds no character HTML forbids (controls but whitespace, NUL,
// noncharacters) and reads through Python's HTML parser.
std::optional<std::string> htmlProblem(const std::string& path, const std::string& encoding);

struct AwkwardText {
    const char* name;
    std::u16string text;
};
inline void PrintTo(const AwkwardText& text, std::ostream* out) { *out << text.name; }
// Each text has a plain word before and after it, so that what is kept around it shows.
const std::vector<AwkwardText>& awkwardTexts();

}  // namespace IndependentReader

#endif
