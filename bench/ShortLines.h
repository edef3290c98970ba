// The lines of the long documents the keystroke benchmarks type into: sums, units, variables,
// notes and empty lines, as a working document has them, short enough that 100,000 of them stay
// within a document's million characters.
#ifndef NUMBERA_BENCH_SHORT_LINES_H
#define NUMBERA_BENCH_SHORT_LINES_H

#include <string>

namespace BenchLines {

inline std::string shortLine(int i) {
    struct Kind {
        const char* before;
        int modulus;  // the number written between the two parts is i modulo this; 0: none
        const char* after;
    };
    static const Kind kinds[] = {{"v=", 1000, ""}, {"", 1000, "*3"},    {"", 97, " km"},
                                 {"note", 0, ""},  {"sqrt(", 100, ")"}, {"", 100, "%"},
                                 {"", 0, ""},      {"(", 50, "+2)^2"}};
    const Kind& kind = kinds[i % 8];
    std::string text = kind.before;
    if (kind.modulus) text += std::to_string(i % kind.modulus);
    return text + kind.after;
}

}  // namespace BenchLines

#endif
