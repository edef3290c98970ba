// numbera-write-sheet: writes the lines of a text file (UTF-8, one line of the sheet per line)
// as a document, evaluated and saved with its answers the way the application saves one. A
// reference to another line's answer is written as the application stores it, e.g.
// "(___rel_line(-1))" for the line above, or typed as a word ("line3").
#include <cstdio>
#include <fstream>
#include <string>

#include "NCLineCollection.h"
#include "PreviewEnvironment.h"

int main(int argc, char** argv) {
    NumberaPreview::silenceDiagnostics();
    if (argc != 3) {
        std::fprintf(stderr, "usage: numbera-write-sheet LINES.txt SHEET.numbera\n");
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "numbera-write-sheet: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string reason;
    if (!NumberaPreview::bootstrap(NumberaPreview::shippedResourcesFolder(), &reason)) {
        std::fprintf(stderr, "numbera-write-sheet: %s\n", reason.c_str());
        return 1;
    }
    auto sheet = std::make_shared<NCLineCollection>();
    sheet->beginBatchUpdate();
    for (std::string text; std::getline(input, text);) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        sheet->addLine(NCLine::lineWithExpressionString(NBFUTF8ToUTF16(text)));
    }
    sheet->endBatchUpdate();
    if (!sheet->archiveToPath(argv[2], {}, &reason)) {
        std::fprintf(stderr, "numbera-write-sheet: %s: %s\n", argv[2], reason.c_str());
        return 1;
    }
    return 0;
}
