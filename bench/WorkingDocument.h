// The lines of a working document, the kind a user keeps for months: a heading and the rates
// the whole document uses, then weeks of expenses under headings, with variables declared and
// used, references to lines above (relative within a week, absolute to the rates at the top),
// money in several currencies (about one answer in five carries a unit, and the document's
// total adds them all, converting), distances and hours priced in money, labels, notes,
// comments and empty lines. Any number of lines makes a whole document whose total has a value.
#ifndef NUMBERA_BENCH_WORKING_DOCUMENT_H
#define NUMBERA_BENCH_WORKING_DOCUMENT_H

#include <string>
#include <vector>

namespace WorkingDocument {

// The lines before the first week, and the lines of one week; the relative references stay
// inside their week.
constexpr int kTopLines = 3;
constexpr int kWeekLines = 20;
// Lines of a week: its heading, a declaration that three lines below it read, and a
// calculation that two lines below it read.
constexpr int kHeadingLine = 0;
constexpr int kDeclarationLine = 1;
constexpr int kReadCalculationLine = 13;

// Line i of the document.
inline std::string line(int i) {
    switch (i) {
        case 0:
            return "@ Household";
        case 1:
            return "hourly = 24";
        case 2:
            return "fare = 0.30";
        default:
            break;
    }
    const int week = (i - kTopLines) / kWeekLines;
    const auto n = [week](int modulus, int base = 0) {
        return std::to_string(base + week % modulus);
    };
    switch ((i - kTopLines) % kWeekLines) {
        case kHeadingLine:
            return "@ Week " + std::to_string(week + 1);
        case kDeclarationLine:
            return "rent = " + n(50, 900);
        case 2:
            return "food = " + n(13, 40) + ".50 * 7";
        case 3:
            return "// shared with two others";
        case 4:
            return "rent / 3 + food";
        case 5:
            return "trip = " + n(40, 12) + " km * (___abs_line(2)) EUR/km";
        case 6:
            return "Lunch: 12.40 + " + n(9) + ".90 + 3";
        case 7:
            return "(___rel_line(-1)) * 2";
        case 8:
            return "";
        case 9:
            return "Parking: 4 * 2." + n(10) + "0";
        case 10:
            return "Fuel: 6.5 * 1." + n(10) + "0";
        case 11:
            return "paid by card";
        case 12:
            return "rent * 12 // a year";
        case kReadCalculationLine:
            return n(97) + " * 3 + 4";
        case 14:
            return "sqrt(" + std::to_string(week) + ") / 7";
        case 15:
            return n(60, 20) + " USD + 5 GBP in EUR";
        case 16:
            return "(___rel_line(-3)) + (___rel_line(-12))";
        case 17:
            return "total = food + (___rel_line(-4))";
        case 18:
            return "rent + 3 h * (___abs_line(1)) USD/h";
        default:
            return "(" + n(50, 2) + " + 2) ^ 2";
    }
}

inline std::vector<std::string> lines(int count) {
    std::vector<std::string> text;
    text.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) text.push_back(line(i));
    return text;
}

// The index of a week's line in the week at the middle of a document of `count` lines.
inline int lineInTheMiddle(int count, int weekLine) {
    return kTopLines + (count / 2 - kTopLines) / kWeekLines * kWeekLines + weekLine;
}

}  // namespace WorkingDocument

#endif
