// Documents within every limit a document file sets whose lines are costly to evaluate and
// show: many references to one line, a chain of references, deep brackets, many variables,
// long lines, lines that each refer to many lines above. Written straight as document files, as
// another program might, so that making one costs nothing of what reading it costs.
#ifndef NUMBERA_TESTS_PREVIEW_COSTLY_DOCUMENTS_H
#define NUMBERA_TESTS_PREVIEW_COSTLY_DOCUMENTS_H

#include <cstdint>
#include <functional>
#include <string>

namespace CostlyDocuments {

struct Kind {
    const char* name;
    uint32_t lines;
    // The stored text of the line at the index.
    std::function<std::string(uint32_t)> line;
};

inline std::string repeated(const std::string& piece, uint32_t count,
                            const std::string& between = "") {
    std::string text;
    for (uint32_t i = 0; i < count; ++i) text += (i ? between : "") + piece;
    return text;
}

inline std::string relative(int64_t offset) {
    return "(___rel_line(" + std::to_string(offset) + "))";
}

// Each line after the first refers to the first this many times.
inline Kind referencesToOneLine(uint32_t lines, uint32_t references) {
    return {"references to one line", lines, [references](uint32_t i) {
                return i == 0 ? std::string("1/3")
                              : repeated("(___abs_line(0))", references, " + ");
            }};
}

// Each line refers to the one above.
inline Kind chain(uint32_t lines) {
    return {"a chain of references", lines,
            [](uint32_t i) { return i == 0 ? std::string("1") : relative(-1) + " + 1"; }};
}

// Each line a number inside this many brackets.
inline Kind deepBrackets(uint32_t lines, uint32_t depth) {
    return {"deep brackets", lines,
            [depth](uint32_t) { return std::string(depth, '(') + "1" + std::string(depth, ')'); }};
}

// Each line declares a variable from the one declared above.
inline Kind manyVariables(uint32_t lines) {
    return {"many variables", lines, [](uint32_t i) {
                return "v" + std::to_string(i) + " = " +
                       (i == 0 ? std::string("0") : "v" + std::to_string(i - 1)) + " + 1";
            }};
}

// Each line as long as a line may be and still be evaluated: a sum of ones.
inline Kind longLines(uint32_t lines, uint32_t characters) {
    return {"long lines", lines,
            [characters](uint32_t) { return repeated("1", (characters + 1) / 2, "+"); }};
}

// Each line the average of this many lines above it (fewer near the top).
inline Kind averagesOfTheLinesAbove(uint32_t lines, uint32_t width) {
    return {"averages of the lines above", lines, [width](uint32_t i) {
                if (i == 0) return std::string("1");
                std::string text = "(";
                uint32_t k = 1;
                for (; k <= width && k <= i; ++k)
                    text += (k > 1 ? " + " : "") + relative(-static_cast<int64_t>(k));
                return text + ") / " + std::to_string(k - 1);
            }};
}

inline std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// The document file's bytes.
inline std::string documentFile(const Kind& kind) {
    std::string bytes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n\t<info>\n\t\t<version>0.6</version>"
        "\n\t</info>\n\t<lines>\n";
    for (uint32_t i = 0; i < kind.lines; ++i)
        bytes += "\t\t<line>\n\t\t\t<expression>" + escaped(kind.line(i)) +
                 "</expression>\n\t\t\t<formatting/>\n\t\t</line>\n";
    return bytes + "\t</lines>\n</data>\n";
}

}  // namespace CostlyDocuments

#endif
