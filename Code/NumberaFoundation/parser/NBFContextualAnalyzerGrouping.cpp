// The analyser's grouping passes: number runs, brackets, wordy numbers and word runs.
#include <algorithm>

#include "NBFBasicToken.h"
#include "NBFContextualAnalyzerInternal.h"
#include "NBFParseLimits.h"
#include "NBFUnitContainer.h"

using namespace NBF::analysis;

namespace {

bool isDecimalNumber(NBFEPExpressionTreeNodeRef node) {
    return typeOf(node) == kNBFTokenTypeNumber && subTypeOf(node) == kNBFTokenSubTypeDecimalNumber;
}

bool isBracket(NBFEPExpressionTreeNodeRef node, NBFTokenSubType side) {
    return typeOf(node) == kNBFTokenTypeBracket && subTypeOf(node) == side;
}

bool isMinus(NBFEPExpressionTreeNodeRef node) {
    return typeOf(node) == kNBFTokenTypeOperator && subTypeOf(node) == kNBFTokenSubTypeMinus;
}

// A unit that may be written before its number, or an ambiguous unit one of whose candidates
// may.
bool canBePrefixUnit(NBFEPExpressionTreeNodeRef node) {
    if (NBFUnitContainerCanBePrefixUnit(NBFExpressionTreeNodeGetUnitContainer(node))) return true;
    for (NBFUnitContainerRef unit :
         NBFAmbiguousUnitGetUnits(NBFExpressionTreeNodeGetAmbiguousUnit(node)))
        if (NBFUnitContainerCanBePrefixUnit(unit)) return true;
    return false;
}

}  // namespace

// Closes a number run: its trailing whitespace and markers go back to the line, the rest
// becomes one number node of its first node's kind.
void flush_nodeBuf(NBFEPExpressionTreeNodeVector& run, NBFEPExpressionTreeNodeVector& kept,
                   NBFEPExpressionTreeNodeVector& created) {
    size_t end = run.size();
    while (end > 0 && isWhitespaceOrMarker(run[end - 1])) --end;
    if (end == 1) {
        kept.push_back(run[0]);
    } else if (end > 1) {
        NBFEPExpressionTreeNodeVector parts(run.begin(), run.begin() + static_cast<long>(end));
        NBFEPExpressionTreeNodeRef number = createNodeOver(parts, kNBFTokenTypeNone, 0);
        NBFExpressionTreeNodeSetTokenTypesBasedOnNode(number, run[0]);
        kept.push_back(number);
        created.push_back(number);
    }
    kept.insert(kept.end(), run.begin() + static_cast<long>(end), run.end());
    run.clear();
}

namespace {

// A leaf's text as the scanner cut it.
const std::u16string& textOf(NBFEPExpressionTreeNodeRef node) {
    static const std::u16string none;
    NBFStringRef text = NBFExpressionTreeNodeGetStringReference(node);
    return text ? text->units() : none;
}

NBFChar decimalSeparatorOf(NBFEPExpressionTreeNodeRef node) {
    const NBF::BasicTokenList* tokens = NBFExpressionTreeNodeGetLeafBasicTokens(node);
    return tokens && !tokens->empty() ? NBFLocaleGetDecimalSeparator(tokens->front()->locale())
                                      : NBFLocaleGetDecimalSeparator(kNBFLocaleDefault);
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isDigits(const std::u16string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

// A decimal number without a decimal separator: a whole number, its thousands separators
// included.
bool isWholeNumber(NBFEPExpressionTreeNodeRef node) {
    return isDecimalNumber(node) &&
           textOf(node).find(decimalSeparatorOf(node)) == std::u16string::npos;
}

// What may follow a space in a number as a group of thousands: exactly three digits, the last
// group perhaps with its decimals (12 345.67).
bool isThousandsGroup(NBFEPExpressionTreeNodeRef node) {
    if (!isDecimalNumber(node)) return false;
    const std::u16string& text = textOf(node);
    if (text.size() < 3 || !std::all_of(text.begin(), text.begin() + 3, isDigit)) return false;
    return text.size() == 3 || (text[3] == decimalSeparatorOf(node) &&
                                std::all_of(text.begin() + 4, text.end(), isDigit));
}

bool isOperatorOf(NBFEPExpressionTreeNodeRef node, NBFTokenSubType subType) {
    return node && typeOf(node) == kNBFTokenTypeOperator && subTypeOf(node) == subType;
}

// The scanner's "^" and "e" are still words here; they raise the number beside them.
bool isPowerWord(NBFEPExpressionTreeNodeRef node) {
    if (!node || typeOf(node) != kNBFTokenTypeWord) return false;
    const std::u16string& text = textOf(node);
    return text == u"^" || text == u"e" || text == u"E";
}

// 1 1/2: the numerator and denominator of a mixed number's fraction, written as one word
// after the whole number's space. Neither may be bound to something else written against
// them (1 1/2^2, 1 1/2/3).
bool startsMixedFraction(const NBFEPExpressionTreeNodeVector& children, size_t at) {
    if (at + 2 >= children.size()) return false;
    NBFEPExpressionTreeNodeRef numerator = children[at];
    NBFEPExpressionTreeNodeRef denominator = children[at + 2];
    if (!isDecimalNumber(numerator) || !isDigits(textOf(numerator)) ||
        !isOperatorOf(children[at + 1], kNBFTokenSubTypeDivide) || !isDecimalNumber(denominator) ||
        !isDigits(textOf(denominator)))
        return false;
    NBFEPExpressionTreeNodeRef after = at + 3 < children.size() ? children[at + 3] : nullptr;
    return !isOperatorOf(after, kNBFTokenSubTypeDivide) && !isPowerWord(after);
}

// Whether the run so far is a whole number that nothing before it divides or raises.
bool mayBeWholePart(const NBFEPExpressionTreeNodeVector& run,
                    const NBFEPExpressionTreeNodeVector& kept) {
    for (NBFEPExpressionTreeNodeRef node : run)
        if (!isWhitespaceOrMarker(node) && !isWholeNumber(node)) return false;
    auto before = std::find_if(kept.rbegin(), kept.rend(), [](NBFEPExpressionTreeNodeRef node) {
        return !isWhitespaceOrMarker(node);
    });
    return before == kept.rend() ||
           (!isOperatorOf(*before, kNBFTokenSubTypeDivide) && !isPowerWord(*before));
}

// Whether the number last taken into the run has no decimals, so that a group may follow it.
bool lastNumberIsWhole(const NBFEPExpressionTreeNodeVector& run) {
    auto last = std::find_if(run.rbegin(), run.rend(), [](NBFEPExpressionTreeNodeRef node) {
        return !isWhitespaceOrMarker(node);
    });
    return last != run.rend() && isWholeNumber(*last);
}

// Whether a number is followed by a decimal number with only whitespace and markers between:
// without one, no run is longer than its number and the line stays as it is.
bool mayHoldNumberRun(const NBFEPExpressionTreeNodeVector& children) {
    for (size_t i = 0; i < children.size(); ++i) {
        if (typeOf(children[i]) != kNBFTokenTypeNumber) continue;
        size_t next = i + 1;
        while (next < children.size() && isWhitespaceOrMarker(children[next])) ++next;
        if (next < children.size() && isDecimalNumber(children[next])) return true;
    }
    return false;
}

}  // namespace

void number_run_grouper(NBFEPExpressionTreeNodeRef node) {
    if (!node || !mayHoldNumberRun(NBFExpressionTreeNodeGetChildren(node))) return;
    // The children are read by index: a mixed number takes the two nodes after its numerator.
    const NBFEPExpressionTreeNodeVector children = NBFExpressionTreeNodeGetChildren(node);
    NBFEPExpressionTreeNodeVector kept, created, run;
    for (size_t i = 0; i < children.size(); ++i) {
        NBFEPExpressionTreeNodeRef child = children[i];
        if (run.empty()) {
            if (typeOf(child) == kNBFTokenTypeNumber) {
                run.push_back(child);
            } else {
                kept.push_back(child);
            }
        } else if (isWhitespaceOrMarker(child)) {
            run.push_back(child);
        } else if (!isDecimalNumber(child)) {
            // The node that ends a run opens none, even a prefixed number.
            flush_nodeBuf(run, kept, created);
            kept.push_back(child);
        } else if (isThousandsGroup(child) && lastNumberIsWhole(run)) {
            run.push_back(child);
        } else if (startsMixedFraction(children, i) && mayBeWholePart(run, kept)) {
            // A whole number, a space and a fraction: that mixed number (1 1/2 cups).
            run.insert(run.end(), children.begin() + static_cast<long>(i),
                       children.begin() + static_cast<long>(i) + 3);
            NBFEPExpressionTreeNodeRef mixed = createNodeOver(run, kNBFTokenTypeNone, 0);
            NBFExpressionTreeNodeSetTokenTypesBasedOnNode(mixed, run[0]);
            kept.push_back(mixed);
            created.push_back(mixed);
            run.clear();
            i += 2;
        } else {
            // A group after a space that is not three digits is a number of its own.
            flush_nodeBuf(run, kept, created);
            run.push_back(child);
        }
    }
    if (!run.empty()) flush_nodeBuf(run, kept, created);
    replaceChildren(node, kept, created);
}

void bracket_grouper2(NBFEPExpressionTreeNodeRef node) {
    if (!node) return;
    const NBFEPExpressionTreeNodeVector& children = NBFExpressionTreeNodeGetChildren(node);
    if (std::none_of(children.begin(), children.end(), [](NBFEPExpressionTreeNodeRef child) {
            return typeOf(child) == kNBFTokenTypeBracket;
        }))
        return;
    // Open groups, innermost last; each holds the nodes gathered for it so far.
    std::vector<NBFEPExpressionTreeNodeVector> open(1);
    NBFEPExpressionTreeNodeVector created;
    int32_t ungroupedDepth = 0;  // brackets past the depth bound, left as they are
    auto closeInnermost = [&] {
        NBFEPExpressionTreeNodeRef group =
            createNodeOver(open.back(), kNBFTokenTypeGroup, kNBFTokenSubTypeBracketGroup);
        created.push_back(group);
        open.pop_back();
        open.back().push_back(group);
    };
    for (NBFEPExpressionTreeNodeRef child : NBFExpressionTreeNodeGetChildren(node)) {
        if (isBracket(child, kNBFTokenSubTypeLeftBracket)) {
            if (static_cast<int32_t>(open.size()) > NBFMaxBracketDepth) {
                ++ungroupedDepth;
                open.back().push_back(child);
            } else {
                open.push_back({child});
            }
        } else if (isBracket(child, kNBFTokenSubTypeRightBracket)) {
            if (ungroupedDepth > 0) {
                --ungroupedDepth;
                open.back().push_back(child);
            } else if (open.size() > 1) {
                open.back().push_back(child);
                closeInnermost();
            } else {
                // Nothing to close: the line ends here.
                open.back().push_back(child);
                break;
            }
        } else {
            open.back().push_back(child);
        }
    }
    // Unclosed groups run to the end of the line.
    while (open.size() > 1) closeInnermost();
    replaceChildren(node, open.front(), created);
}

namespace {

// Every run the passes below make begins with a word, or with a number before a minus or a
// word: a group holding no word next to a number, a minus, a unit or another word has nothing
// to group, and is passed over without building its children anew.
bool mayGroupWords(const NBFEPExpressionTreeNodeVector& children) {
    for (size_t i = 0; i + 1 < children.size(); ++i) {
        const token_type type = typeOf(children[i]);
        const token_type next = typeOf(children[i + 1]);
        if (type == kNBFTokenTypeWord &&
            (next == kNBFTokenTypeWord || next == kNBFTokenTypeNumber ||
             next == kNBFTokenTypeUnit || isMinus(children[i + 1])))
            return true;
        if (type == kNBFTokenTypeNumber && (next == kNBFTokenTypeWord || isMinus(children[i + 1])))
            return true;
    }
    return false;
}

// A word glued to numbers: mp3, x-ray.
void groupWordyNumbers(NBFEPExpressionTreeNodeRef group) {
    const NBFEPExpressionTreeNodeVector& children = NBFExpressionTreeNodeGetChildren(group);
    if (!mayGroupWords(children)) return;
    const size_t count = children.size();
    auto at = [&](size_t i) { return i < count ? children[i] : nullptr; };
    auto isWordOrUnit = [](NBFEPExpressionTreeNodeRef n) {
        token_type type = typeOf(n);
        return type == kNBFTokenTypeWord || type == kNBFTokenTypeUnit;
    };
    NBFEPExpressionTreeNodeVector kept, created, run;
    auto endRun = [&] {
        if (run.size() == 1) {
            kept.push_back(run[0]);
        } else if (run.size() > 1) {
            NBFEPExpressionTreeNodeRef word = createNodeOver(run, kNBFTokenTypeWord, 0);
            kept.push_back(word);
            created.push_back(word);
        }
        run.clear();
    };
    for (size_t i = 0; i < count; ++i) {
        NBFEPExpressionTreeNodeRef child = children[i];
        token_type type = typeOf(child);
        if (run.empty()) {
            if (type == kNBFTokenTypeWord) {
                run.push_back(child);
            } else if (type == kNBFTokenTypeNumber && typeOf(at(i + 1)) == kNBFTokenTypeWord) {
                run = {child, at(i + 1)};
                ++i;
            } else if (type == kNBFTokenTypeNumber && isMinus(at(i + 1)) &&
                       (typeOf(at(i + 2)) == kNBFTokenTypeWord ||
                        (typeOf(at(i + 2)) == kNBFTokenTypeUnit && !canBePrefixUnit(at(i + 2))))) {
                run = {child, at(i + 1), at(i + 2)};
                i += 2;
            } else {
                kept.push_back(child);
            }
        } else if (isMinus(child) && isWordOrUnit(at(i + 1))) {
            run.push_back(child);
            run.push_back(at(i + 1));
            ++i;
        } else if (type == kNBFTokenTypeNumber || isWordOrUnit(child)) {
            run.push_back(child);
        } else {
            endRun();
            kept.push_back(child);
        }
    }
    endRun();
    if (!created.empty()) replaceChildren(group, kept, created);
}

// Two or more directly adjacent words become one.
void groupWords(NBFEPExpressionTreeNodeRef group) {
    if (!mayGroupWords(NBFExpressionTreeNodeGetChildren(group))) return;
    NBFEPExpressionTreeNodeVector kept, created, run;
    auto endRun = [&] {
        if (run.size() == 1) {
            kept.push_back(run[0]);
        } else if (run.size() > 1) {
            NBFEPExpressionTreeNodeRef word = createNodeOver(run, kNBFTokenTypeWord, 0);
            kept.push_back(word);
            created.push_back(word);
        }
        run.clear();
    };
    for (NBFEPExpressionTreeNodeRef child : NBFExpressionTreeNodeGetChildren(group)) {
        if (typeOf(child) == kNBFTokenTypeWord) {
            run.push_back(child);
        } else {
            endRun();
            kept.push_back(child);
        }
    }
    endRun();
    if (!created.empty()) replaceChildren(group, kept, created);
}

}  // namespace

void wordy_number_grouper(NBFEPExpressionTreeNodeRef node) {
    forEachGroup(node, groupWordyNumbers);
}

void word_grouper(NBFEPExpressionTreeNodeRef node) { forEachGroup(node, groupWords); }
